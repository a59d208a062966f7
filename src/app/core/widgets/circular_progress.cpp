/*
 * Paints a 270 degree arc and turns it with a timer that runs only between show and hide events.
 */
#include "app/core/widgets/circular_progress.h"

#include <QPainter>
#include <QTimerEvent>

CircularProgress::CircularProgress(QColor color, int radius, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), radius_(radius) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize CircularProgress::sizeHint() const { return QSize(radius_ * 2, radius_ * 2); }

void CircularProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int stroke = std::max(2, radius_ / 5);
    QPen pen(color_, stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // turns the arc clockwise.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

void CircularProgress::timerEvent(QTimerEvent* e) {
    if (e->timerId() != timer_) return;
    // Thirty steps of 12 degrees make a turn, about half a second at 16 ms each.
    angle_ = (angle_ + 12) % 360;
    update();
}

void CircularProgress::showEvent(QShowEvent*) {
    if (!timer_) timer_ = startTimer(16);
}

void CircularProgress::hideEvent(QHideEvent*) {
    if (timer_) killTimer(timer_);
    timer_ = 0;
}
