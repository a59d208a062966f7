#include "platform/window_frame.h"

#include <QScreen>
#include <algorithm>

std::optional<QRect> QtWindowFrame::workArea() const {
    if (!window_ || !window_->screen()) return std::nullopt;
    return window_->screen()->availableGeometry();
}

void QtWindowFrame::setFrame(const QRect& frame) {
    if (!window_) return;
    // The frame includes the decorations; without a window manager they are
    // empty and frame and client coincide.
    const QMargins m = window_->frameMargins();
    window_->setGeometry(frame.marginsRemoved(m));
}

void QtWindowFrame::setMinimumSize(const QSize& size) {
    if (window_) window_->setMinimumSize(size);
}

void QtWindowFrame::setMaximumSize(const QSize& size) {
    if (window_) window_->setMaximumSize(size);
}

void setScreenSize(WindowFrame& frame) {
    const auto area = frame.workArea();
    if (!area) return;
    if (area->width() <= 100 || area->height() <= 100) return;
    frame.setFrame(*area);
    // A work area below the usual minimum lowers the minimum, so the minimum
    // never exceeds the maximum and the window still fits.
    frame.setMinimumSize(QSize(std::min(1024, area->width()), std::min(600, area->height())));
    frame.setMaximumSize(area->size());
}
