/*
 * Moves, resizes and limits a top-level window. Once the widget is gone, the setters do nothing
 * and workArea gives none.
 */
#include "platform/ui/qt_window_frame.h"

#include <QScreen>

std::optional<QRect> QtWindowFrame::workArea() const {
    if (!window_ || !window_->screen()) return std::nullopt;
    return window_->screen()->availableGeometry();
}

void QtWindowFrame::setFrame(const QRect& frame) {
    if (!window_) return;
    // The frame includes the decorations; without a window manager they are
    // empty and frame and client coincide.
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    // With margins of 4, 30, 4 and 4 (left, top, right, bottom), an 800x600 frame leaves a 792x566
    // client area.
    const QMargins decorations(inner.left() - outer.left(), inner.top() - outer.top(),
                               outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window_->setGeometry(frame.marginsRemoved(decorations));
}

void QtWindowFrame::setMinimumSize(const QSize& size) {
    if (window_) window_->setMinimumSize(size);
}

void QtWindowFrame::setMaximumSize(const QSize& size) {
    if (window_) window_->setMaximumSize(size);
}
