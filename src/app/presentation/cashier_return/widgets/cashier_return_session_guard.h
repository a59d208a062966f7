#pragma once

#include <QWidget>
#include <functional>

class QStackedLayout;

// Shows the return screen's content only while the signed-in employee has an
// open session. The content is built after the check passed, so its controller
// never exists without a session; without one the screen leaves at once.
class CashierReturnSessionGuard : public QWidget {
    Q_OBJECT
public:
    explicit CashierReturnSessionGuard(std::function<QWidget*()> child, QWidget* parent = nullptr);

    bool isChecking() const { return checking_; }
    bool isSessionActive() const { return active_; }
    QWidget* child() const { return child_; }

signals:
    void checked(bool active);

private:
    void finish(bool active);

    std::function<QWidget*()> buildChild_;
    QStackedLayout* stack_ = nullptr;
    QWidget* child_ = nullptr;
    bool checking_ = true;
    bool active_ = false;
};
