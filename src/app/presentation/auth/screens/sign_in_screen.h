/*
 * Declares a sign-in form widget with two text fields, a login button and a button for updating
 * users, all placed in an AuthBody frame. The fields have text controllers beside them, and the
 * accessors hand out the child widgets as plain pointers.
 */
#pragma once

#include <QWidget>
#include <memory>

class AuthBody;
class AuthCubit;
class CustomPasswordTextFormField;
class CustomTextButton;
class CustomTextFormField;
class PrimaryButton;
class QLabel;
class TextController;

// The local sign-in of an employee on an enrolled device, with the refresh
// of the employee list from the cloud.
class SignInScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignInScreen(std::shared_ptr<AuthCubit> controller, QWidget* parent = nullptr);

    CustomTextFormField* userNameField() const { return userName_; }
    CustomPasswordTextFormField* passwordField() const { return password_; }
    PrimaryButton* loginButton() const { return login_; }
    CustomTextButton* updateUsersButton() const { return updateUsers_; }
    AuthBody* body() const { return body_; }

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void onState();
    void listen();
    void signIn();
    void retranslate();

    // Weak although the constructor takes a shared pointer: the screen does not keep the cubit
    // alive, so lock it before use and expect null.
    std::weak_ptr<AuthCubit> controller_;
    TextController* userNameText_;
    TextController* passwordText_;
    AuthBody* body_;
    QLabel* title_;
    QLabel* description_;
    CustomTextFormField* userName_;
    CustomPasswordTextFormField* password_;
    PrimaryButton* login_;
    CustomTextButton* updateUsers_;
    bool signingIn_ = false;
};
