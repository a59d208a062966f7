#pragma once

#include <QFrame>
#include <functional>

class PrimaryButton;

// The desktop checkout's top bar: the logo at the start, Close at the end.
class CheckoutDesktopTopBar : public QFrame {
    Q_OBJECT
public:
    explicit CheckoutDesktopTopBar(std::function<void()> onClose, QWidget* parent = nullptr);
    PrimaryButton* closeButton() const { return close_; }

private:
    PrimaryButton* close_;
};

// The mobile checkout's one scrolling column of figures, pickers and fields.
class CheckoutTextFieldsMobile : public QWidget {
    Q_OBJECT
public:
    explicit CheckoutTextFieldsMobile(QWidget* parent = nullptr);
};
