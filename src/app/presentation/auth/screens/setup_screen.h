#pragma once

#include <QWidget>
#include <memory>

class AuthBody;
class AuthCubit;
class ActivityCodeTextField;
class DeviceSetupStatusBody;
class PrimaryButton;
class QStackedWidget;
class TextController;

// Enrolment of this device: the activity-code form, then the approval status
// (pending with Refresh, rejected with Reset System) until the device is
// connected and the first full download takes over.
class SetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetupScreen(std::shared_ptr<AuthCubit> controller, QWidget* parent = nullptr);

    // The typed code without its dashes.
    QString activityCode() const;
    TextController* codeController() const { return code_; }
    ActivityCodeTextField* codeField() const { return field_; }
    PrimaryButton* registerButton() const { return register_; }
    // The shown status view, when one is shown.
    DeviceSetupStatusBody* statusBody() const { return status_; }
    QWidget* form() const { return form_; }
    AuthBody* shownBody() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void onState();
    void listen();
    void confirmRegistration();
    void retranslate();

    std::weak_ptr<AuthCubit> controller_;
    TextController* code_;
    QStackedWidget* bodies_;
    AuthBody* withSupport_;
    AuthBody* withoutSupport_;
    QWidget* formContent_;
    QWidget* rejectedContent_;
    QWidget* form_;
    ActivityCodeTextField* field_;
    PrimaryButton* register_;
    DeviceSetupStatusBody* status_ = nullptr;
    class QLabel* title_;
    class QLabel* description_;
};
