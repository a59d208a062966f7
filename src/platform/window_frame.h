#pragma once

#include <QRect>
#include <QSize>
#include <optional>

// What start-up needs of the window manager: the work area of the screen that
// holds the window, and the window's frame and size limits.
class WindowFrame {
public:
    virtual ~WindowFrame() = default;
    // Nothing when the window has no screen.
    virtual std::optional<QRect> workArea() const = 0;
    virtual void setFrame(const QRect& frame) = 0;
    virtual void setMinimumSize(const QSize& size) = 0;
    virtual void setMaximumSize(const QSize& size) = 0;
};

// Fits the window to the work area of its screen, never smaller than
// 1024 x 600 unless the work area itself is smaller.
void setScreenSize(WindowFrame& frame);
