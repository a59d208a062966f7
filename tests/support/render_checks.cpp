#include "support/render_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>

#include "app/core/widgets/small_elements.h"

namespace {

// The part of `w` its ancestors let show, in the coordinates of `w`. Inside
// a scroll area only the scrolled content counts: what the viewport hides
// can be scrolled to.
QRect shownPart(const QWidget* w) {
    QRect shown = w->rect();
    QPoint offset(0, 0);
    for (const QWidget* child = w; child->parentWidget() && !child->isWindow();
         child = child->parentWidget()) {
        offset += child->pos();
        const QWidget* parent = child->parentWidget();
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
            break;
        shown &= parent->rect().translated(-offset);
    }
    return shown;
}

// How wide and how tall `text` is in `label`'s font, laid out as the label
// lays it out: on one line, or broken at words within `width`.
QSize textSize(const QLabel* label, const QString& text, int width) {
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(label->font());
        doc.setHtml(text);
        if (label->wordWrap()) doc.setTextWidth(width);
        return {int(std::ceil(label->wordWrap() ? doc.idealWidth() : doc.size().width())),
                int(std::ceil(doc.size().height()))};
    }
    const QFontMetrics fm(label->font());
    if (!label->wordWrap()) return {fm.horizontalAdvance(text), fm.height()};
    return fm.boundingRect(QRect(0, 0, width, 1 << 20), int(Qt::TextWordWrap), text).size();
}

QString shortName(const QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += u'#' + w->objectName();
    return name;
}

// A text label inside `button`: the whole text fits the label's room and
// the part of the label that shows.
void checkLabel(const QWidget* button, const QLabel* label, QStringList& clipped) {
    const auto* elided = qobject_cast<const ElidedLabel*>(label);
    const QString text = elided ? elided->fullText() : label->text();
    if (text.trimmed().isEmpty() || !label->pixmap().isNull()) return;
    const QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    const QRect shown = shownPart(label) & room;
    const QSize need = textSize(label, text, room.width());
    // A wrapped text's lines must all fit its height; one line may overhang
    // the label's box vertically, as the font's line is taller than its ink.
    const bool tooTall = label->wordWrap() && need.height() > shown.height();
    if (need.width() <= shown.width() && !tooTall) return;
    clipped << QStringLiteral("%1 in %2 \"%3\": %4x%5 > %6x%7")
                   .arg(shortName(label), shortName(button), text)
                   .arg(need.width())
                   .arg(need.height())
                   .arg(shown.width())
                   .arg(shown.height());
}

// A button's own text (a Qt button the kit did not draw), against the
// contents rectangle its style gives the text and icon.
void checkOwnText(const QAbstractButton* button, QStringList& clipped) {
    QString text = button->text();
    text.remove(u'&');
    if (text.trimmed().isEmpty()) return;
    const QFontMetrics fm(button->font());
    int need = fm.horizontalAdvance(text);
    const int iconRoom = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    QRect room = button->rect();
    if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
        need = tool->sizeHint().width();
    } else {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = text;
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(button))
            element = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(button))
            element = QStyle::SE_RadioButtonContents;
        if (qobject_cast<const QPushButton*>(button) || element != QStyle::SE_PushButtonContents)
            room = button->style()->subElementRect(element, &opt, button);
        need += iconRoom;
    }
    const QRect shown = shownPart(button) & room;
    if (need <= shown.width()) return;
    clipped << QStringLiteral("%1 \"%2\": %3 > %4")
                   .arg(shortName(button), text)
                   .arg(need)
                   .arg(shown.width());
}

}  // namespace

namespace test {

QStringList clippedButtonLabels(QWidget* page) {
    QStringList clipped;
    QList<QWidget*> buttons;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<TextWithUnderline*>(w)) buttons << w;
    if (qobject_cast<QAbstractButton*>(page)) buttons.prepend(page);
    for (QWidget* button : buttons) {
        if (!button->isVisible()) continue;
        if (auto* own = qobject_cast<QAbstractButton*>(button)) checkOwnText(own, clipped);
        for (QLabel* label : button->findChildren<QLabel*>())
            if (label->isVisible()) checkLabel(button, label, clipped);
    }
    return clipped;
}

}  // namespace test
