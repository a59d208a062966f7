#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class ClampedLabel;
class AuthBody;
class ErrorSupportActions;
class SyncCubit;
class SyncProgressRing;

// The first full download after enrolment: the ring while it runs, the error
// with retry and support when it fails, the sign-in screen once it is done.
class InitSyncScreen : public QWidget {
    Q_OBJECT
public:
    explicit InitSyncScreen(std::shared_ptr<SyncCubit> controller, QWidget* parent = nullptr);

    SyncProgressRing* ring() const { return ring_; }
    ClampedLabel* errorLabel() const { return error_; }
    ErrorSupportActions* errorActions() const { return actions_; }
    AuthBody* body() const { return body_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void onState();
    void retranslate();
    std::weak_ptr<SyncCubit> controller_;
    AuthBody* body_;
    QLabel* title_;
    QLabel* description_;
    SyncProgressRing* ring_;
    ClampedLabel* error_;
    QWidget* errorBox_;
    ErrorSupportActions* actions_ = nullptr;
    QString shownError_;
    bool signInOpened_ = false;
};
