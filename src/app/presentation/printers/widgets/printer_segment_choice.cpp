/*
 * Draws a button whose look runs from plain to chosen, and lays such buttons out in a row of equal
 * shares. A click only calls the callback; the chosen state changes when the owner calls
 * setSelected, which animates look_ from its present value to 0 or 1. Each animation step asks for
 * a repaint, and paintEvent blends the border, fill and text colours by look_.
 */
#include "app/presentation/printers/widgets/printer_segment_choice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"

namespace {
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}
}  // namespace

PrinterSegmentChoice::PrinterSegmentChoice(const QString& label, bool selected,
                                           std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent),
      selected_(selected),
      look_(selected ? 1.0 : 0.0),
      onTap_(std::move(onTap)) {
    setText(label);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::medium14().font);
    // The length of the label must not widen a segment: the hinted width is ignored and the
    // stretch in segmentRow sets the share.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumHeight(46);
    animation_.setDuration(kAnimationMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        look_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void PrinterSegmentChoice::setSelected(bool selected) {
    // Owners call this on every refresh, so an unchanged value must not restart the fade.
    if (selected == selected_) return;
    selected_ = selected;
    animation_.stop();
    // Starts from the look on screen, so a change in mid-fade does not jump: unselecting at 0.4
    // runs from 0.4 to 0.
    animation_.setStartValue(look_);
    animation_.setEndValue(selected ? 1.0 : 0.0);
    animation_.start();
}

QSize PrinterSegmentChoice::sizeHint() const {
    return {120, 46};
}
QSize PrinterSegmentChoice::minimumSizeHint() const {
    return {40, 46};
}

void PrinterSegmentChoice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps the 1 pixel border inside the widget and on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(mix(AppColors::borders, AppColors::primary, look_), 1));
    p.setBrush(mix(AppColors::white, AppColors::primary, look_));
    p.drawRoundedRect(box, 8, 8);

    // At most two lines, the second cut with an ellipsis.
    p.setPen(mix(AppColors::subText, AppColors::white, look_));
    p.setFont(font());
    const QFontMetrics fm(font());
    const int width = std::max(1, rect().width() - 16);
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The second entry takes all the remaining text, not just its own line, so that elidedText
        // sees the overflow and adds the ellipsis.
        lines.append(text().mid(line.textStart(), lines.size() == 1 ? -1 : line.textLength()));
    }
    layout.endLayout();
    if (lines.size() == 2) lines[1] = fm.elidedText(lines[1].trimmed(), Qt::ElideRight, width);
    if (lines.size() == 1) lines[0] = fm.elidedText(lines[0].trimmed(), Qt::ElideRight, width);
    const int lineHeight = fm.height();
    // Centres the block of lines: two lines of 17 in a height of 46 start at 6 and 23.
    int y = (height() - lineHeight * int(lines.size())) / 2;
    for (const QString& line : lines) {
        p.drawText(QRect(8, y, width, lineHeight), Qt::AlignCenter, line.trimmed());
        y += lineHeight;
    }
}

QHBoxLayout* segmentRow(const QList<PrinterSegmentChoice*>& segments) {
    // Has no parent yet; it gets an owner when the caller sets it on a widget or adds it to
    // another layout.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (PrinterSegmentChoice* s : segments) row->addWidget(s, 1);
    return row;
}
