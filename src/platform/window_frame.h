#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWindow>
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

// The real layer over a top-level window.
class QtWindowFrame : public WindowFrame {
public:
    explicit QtWindowFrame(QWindow* window) : window_(window) {}
    std::optional<QRect> workArea() const override;
    void setFrame(const QRect& frame) override;
    void setMinimumSize(const QSize& size) override;
    void setMaximumSize(const QSize& size) override;

private:
    QPointer<QWindow> window_;
};

// Fits the window to the work area of its screen, never smaller than
// 1024 x 600 unless the work area itself is smaller.
void setScreenSize(WindowFrame& frame);
