/*
 * Holds the styling and text helpers the widgets share. Label colours go through style sheets
 * built with cssColor(), while fonts are set directly. Callers that depend on layout or direction
 * register here once and are updated by a signal or an event filter tied to the widget's life. The
 * number helpers choose a value's text form and shrink a font to fit it.
 */
#include "app/core/widgets/kit_style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

#include "app/core/utils/layout_notifier.h"
#include "app/core/widgets/plain_text.h"
#include "helper/text_forms.h"

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

void styleLabel(QLabel* label, const TextStyle& style) {
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
}

QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    styleLabel(label, style);
    return label;
}

void paintCard(QWidget* widget, const QString& name, const QColor& fill, const QColor& border,
               int radius) {
    widget->setObjectName(name);
    widget->setStyleSheet(
        QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
            .arg(name, cssColor(fill), cssColor(border), QString::number(radius)));
}

void onLayoutAnswerChanged(QWidget* owner, std::function<void()> restyle) {
    // Connecting does not run the callback, so the caller makes the first call itself, as
    // fieldColumn() does.
    QObject::connect(&LayoutNotifier::instance(), &LayoutNotifier::layoutAnswerChanged, owner,
                     std::move(restyle));
}

namespace {
class StartAligner : public QObject {
public:
    using QObject::QObject;
    static void apply(QLabel* label) {
        const Qt::Alignment side = label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // AlignAbsolute keeps Qt from mirroring the side already chosen here; the label's vertical
        // alignment is carried over.
        label->setAlignment(side | Qt::AlignAbsolute | (label->alignment() & Qt::AlignVertical_Mask));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) apply(static_cast<QLabel*>(watched));
        return false;
    }
};
}  // namespace

void alignToStart(QLabel* label) {
    StartAligner::apply(label);
    // The filter is a child of the label and is deleted with it.
    label->installEventFilter(new StartAligner(label));
}

bool isNumberValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

QString valueText(const QVariant& value) {
    const int type = value.typeId();
    // Reals must be handled first: isNumberValue() accepts them too, and toLongLong() would lose
    // the fraction of 2.5.
    if (type == QMetaType::Double || type == QMetaType::Float) return figureText(value.toDouble(), Figure::plain);
    if (isNumberValue(value)) return intText(value.toLongLong());
    return value.toString();
}

bool isNumberText(const QString& text) {
    // A digit must follow the optional sign: "-12.5" and "1,250" match, ".5" and "12 kg" do not.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9\u0660-\u0669][0-9\u0660-\u0669.,\u066B\u066C]*$"));
    return number.match(text.trimmed()).hasMatch();
}

QFont fontFitting(QFont font, const QString& text, int width, int smallestPixels) {
    // A font sized in points reports a pixel size of -1 and is returned unchanged.
    if (font.pixelSize() <= 0) return font;
    while (font.pixelSize() > smallestPixels && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}
