#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/window_frame.h"

// The real layer over the program's top-level window. Limits are set on the
// widget, which otherwise replaces what is set on its native window.
class QtWindowFrame : public WindowFrame {
public:
    explicit QtWindowFrame(QWidget* window) : window_(window) {}
    std::optional<QRect> workArea() const override;
    void setFrame(const QRect& frame) override;
    void setMinimumSize(const QSize& size) override;
    void setMaximumSize(const QSize& size) override;

private:
    QPointer<QWidget> window_;
};
