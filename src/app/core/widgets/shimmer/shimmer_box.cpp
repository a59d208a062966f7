/*
 * Draws a loading placeholder whose light band is placed by the clock, not by counting frames, so
 * a late repaint does not slow the sweep. The timer merely asks for repaints, about 30 a second,
 * and runs only while the box is shown.
 */
#include "app/core/widgets/shimmer/shimmer_box.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>

#include "app/core/theme/app_colors.h"

ShimmerBox::ShimmerBox(ShimmerBoxParams params, QWidget* parent) : QWidget(parent), params_(params) {
    setObjectName(QStringLiteral("shimmerBox"));
    setFixedHeight(params_.height);
    if (params_.width) setFixedWidth(*params_.width);
    else setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    startMs_ = QDateTime::currentMSecsSinceEpoch();
}

double ShimmerBox::radius() const {
    // A given radius wins; otherwise height 14 gives 3.5 and height 30 gives 8.
    if (params_.borderRadius) return *params_.borderRadius;
    return params_.height > 24 ? 8.0 : params_.height / 4.0;
}

void ShimmerBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double phase = phaseAt(QDateTime::currentMSecsSinceEpoch() - startMs_);
    // The band travels from one box width left of the box to one right of it.
    const double w = width();
    // For a 200 px box, x0 runs from -200 through 0 at half phase towards 200, so both ends of the
    // sweep show plain base colour.
    const double x0 = -w + phase * 2 * w;
    QLinearGradient g(x0, 0, x0 + w, 0);
    QColor base = AppColors::primary;
    base.setAlphaF(0.2);
    g.setColorAt(0, base);
    g.setColorAt(0.35, base);
    g.setColorAt(0.5, QColor::fromRgba(0xFFF9FAFB));
    g.setColorAt(0.65, base);
    g.setColorAt(1, base);
    g.setSpread(QGradient::PadSpread);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), radius(), radius());
}

void ShimmerBox::timerEvent(QTimerEvent*) { update(); }
void ShimmerBox::showEvent(QShowEvent*) {
    if (!timer_) timer_ = startTimer(33);
}
void ShimmerBox::hideEvent(QHideEvent*) {
    if (timer_) killTimer(timer_), timer_ = 0;
}
