/*
 * Three hand-fitted widgets: a progress ring with its percentage, a count in a rounded shape, and
 * a label cut to a number of lines. The ring and the badge store a value, ignore a repeat of it
 * and repaint on a change. The label keeps the whole text in full_ and shows only what clamp()
 * returns, so it refits on every change of text, width, font or reading direction. Text goes in
 * through setFullText(); one set directly is replaced at the next refit.
 */
#include "app/presentation/sync/widgets/sync_paint.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"

SyncProgressRing::SyncProgressRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("syncProgressRing"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SyncProgressRing::setProgress(double progress) {
    // Clamped before the comparison, so 1.2 after 1.0 counts as no change.
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_) return;
    progress_ = progress;
    update();
}

QString SyncProgressRing::percentText() const {
    // The tiny addition undoes binary rounding: 0.29 * 100 comes out just below 29 and would be
    // cut to 28%. It is too small to lift 99.9 to 100.
    return QString::number(int(std::floor(progress_ * 100.0 + 1e-9))) + QLatin1Char('%');
}

QSize SyncProgressRing::sizeHint() const {
    // The pen is centred on the circle's edge, so half a line width sticks out on each side: 120 +
    // 10 = 130.
    const int side = 2 * kRadius + kLineWidth;
    return {side, side};
}

void SyncProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(width() / 2.0 - kRadius, height() / 2.0 - kRadius, 2.0 * kRadius,
                     2.0 * kRadius);
    QPen track(AppColors::primaryLight, kLineWidth);
    p.setPen(track);
    p.drawEllipse(box);
    if (progress_ > 0) {
        QPen arc(AppColors::primary, kLineWidth, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        // From the top, clockwise in left-to-right and counter-clockwise in
        // right-to-left, so the ring fills in the reading direction.
        const int sign = layoutDirection() == Qt::RightToLeft ? 1 : -1;
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. A
        // quarter done in left-to-right is a span of -0.25 * 360 * 16 = -1440.
        p.drawArc(box, 90 * 16, int(sign * progress_ * 360.0 * 16));
    }
    const TextStyle style = TextStyles::bold20Primary();
    p.setFont(style.font);
    p.setPen(style.color);
    p.drawText(rect(), Qt::AlignCenter, percentText());
}

CountBadge::CountBadge(Shape shape, QColor background, QColor textColor, QWidget* parent)
    : QWidget(parent), shape_(shape), background_(background), textColor_(textColor) {
    setObjectName(QStringLiteral("countBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setCount(qint64 count) {
    if (count == count_) return;
    count_ = count;
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const {
    const QFontMetrics fm(TextStyles::semiBold12().font);
    const int textWidth = fm.horizontalAdvance(text());
    if (shape_ == Shape::circle) {
        // Only the width grows: text 10 wide gives 28 by 28, text 30 wide gives 42 by 28, which
        // paints as a pill.
        const int side = std::max(28, textWidth + 12);
        return {side, 28};
    }
    return {std::max(32, textWidth + 20), 24};
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2.0;
    p.drawRoundedRect(r, radius, radius);
    p.setFont(TextStyles::semiBold12().font);
    p.setPen(textColor_);
    p.drawText(rect(), Qt::AlignCenter, text());
}

ClampedLabel::ClampedLabel(int maxLines, QWidget* parent) : PlainLabel(parent), maxLines_(maxLines) {
    // The text has no say in the width; the layout gives one and heightForWidth() answers for it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ClampedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    refit();
    updateGeometry();
}

QString ClampedLabel::clamp(int width, int* lineCount) const {
    width = std::max(width, 1);
    QTextLayout layout(full_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // One line beyond the limit is laid out just to learn that the text goes on; it is never
        // kept.
        if (lines.size() == maxLines_) {
            more = true;
            break;
        }
        lines.append(full_.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (more && !lines.isEmpty()) {
        const QFontMetrics fm(font());
        // The ellipsis is added first and the result elided to the width, so a full last line
        // gives up characters to make room for it.
        lines.last() =
            fm.elidedText(lines.last().trimmed() + QStringLiteral("…"), Qt::ElideRight, width);
    }
    // Empty text still counts as one line, so the label keeps a height.
    if (lineCount) *lineCount = std::max<int>(1, int(lines.size()));
    for (QString& l : lines) l = l.trimmed();
    return lines.join(QLatin1Char('\n'));
}

int ClampedLabel::heightForWidth(int width) const {
    int lines = 1;
    clamp(width, &lines);
    return lines * QFontMetrics(font()).lineSpacing();
}

QSize ClampedLabel::sizeHint() const {
    const int w = std::max(width(), 120);
    return {w, heightForWidth(w)};
}

QSize ClampedLabel::minimumSizeHint() const {
    return {40, QFontMetrics(font()).lineSpacing()};
}

void ClampedLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    refit();
}

void ClampedLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange) refit();
}

void ClampedLabel::refit() {
    const QString shown = clamp(width(), nullptr);
    // Setting the same text again would only cause another layout pass.
    if (shown != text()) setText(shown);
}
