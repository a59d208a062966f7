/*
 * Takes a user name and password, starts the local sign-in and offers a refresh of the employee
 * list. The controller's states drive the refresh button and the toasts, but sign-in has no
 * loading state, so the screen keeps its own signingIn_ flag from the tap until the awaited login
 * returns. As in the setup screen, onState redraws and can be repeated, while listen handles each
 * outcome once and leaves the screen after a successful login.
 */
#include "app/presentation/auth/screens/sign_in_screen.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/auth/controller/auth_cubit.h"
#include "app/presentation/auth/ui/auth_navigation.h"
#include "app/presentation/auth/widgets/auth_body.h"
#include "app/presentation/auth/widgets/auth_widgets.h"
#include "helper/async.h"

namespace {

constexpr int kSignInScreenContentWidth = 460;

}  // namespace

SignInScreen::SignInScreen(std::shared_ptr<AuthCubit> controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("signInScreen"));
    // Created before the fields, which receive these controllers; signIn reads the input from
    // them.
    userNameText_ = new TextController({}, this);
    passwordText_ = new TextController({}, this);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("signInContent"));
    content->setMaximumWidth(kSignInScreenContentWidth);
    // Wide enough for the fields on the narrowest phone.
    content->setMinimumWidth(330);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    title_ = styledLabel({}, TextStyles::bold32Primary());
    title_->setObjectName(QStringLiteral("signInTitle"));
    title_->setAlignment(Qt::AlignCenter);
    description_ = styledLabel({}, TextStyles::regular16SubText());
    description_->setObjectName(QStringLiteral("signInDescription"));
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    userName_ = new CustomTextFormField({.label = t.usernameOrEmail, .controller = userNameText_});
    userName_->setObjectName(QStringLiteral("signInUserName"));
    password_ = new CustomPasswordTextFormField(t.password, passwordText_);
    password_->setObjectName(QStringLiteral("signInPassword"));
    login_ = new PrimaryButton({.onTap = [this] { signIn(); }});
    login_->setProperty("signInAction", QStringLiteral("login"));
    // A weak pointer, so the button's callback does not keep the controller alive; keepingAlive
    // holds it only while a refresh runs.
    std::weak_ptr<AuthCubit> weak = controller_;
    updateUsers_ = new CustomTextButton({.onTap = [weak] {
        if (auto c = weak.lock())
            detach(keepingAlive(c, c->updateEmployees()), QStringLiteral("SignInScreen"));
    }});
    updateUsers_->setProperty("signInAction", QStringLiteral("updateUsers"));

    // Enter in either field is the Login button's tap, with its rules: ignored
    // while the users are updating, "please wait" while an attempt runs.
    for (QLineEdit* field : {userName_->lineEdit(), password_->field()->lineEdit()})
        connect(field, &QLineEdit::returnPressed, login_, &PrimaryButton::tap);

    col->addWidget(authLogo(), 0, Qt::AlignHCenter);
    col->addWidget(title_);
    col->addWidget(description_);
    col->addWidget(userName_);
    col->addWidget(password_);
    col->addSpacing(8);
    col->addWidget(login_);
    col->addWidget(updateUsers_);

    body_ = new AuthBody(content, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_);

    if (controller) {
        // Connected before listen, so the buttons match the new state by the time a toast appears
        // or the navigation starts.
        connect(controller.get(), &Cubit::changed, this, &SignInScreen::onState);
        connect(controller.get(), &Cubit::changed, this, &SignInScreen::listen);
    }
    retranslate();
    // Draws the state the controller already has; without it the buttons would wait for the next
    // change.
    onState();
}

// Trimming happens here because the controller expects trimmed values: a password of spaces alone
// becomes empty and is answered with AuthInvalid.
void SignInScreen::signIn() {
    auto controller = controller_.lock();
    if (!controller || signingIn_) return;
    const QString userName = userNameText_->text().trimmed();
    const QString password = passwordText_->text().trimmed();
    // Busy while the attempt runs: after repeated failures it waits first.
    signingIn_ = true;
    // Set directly, because the start of a sign-in emits no state that would bring onState here.
    login_->setLoading(true);
    QPointer<SignInScreen> self(this);
    // Takes everything as parameters, not captures: parameters are kept in the coroutine's frame,
    // while captures would live in the lambda object, which is gone once signIn returns. The
    // shared pointer among them keeps the controller alive during the attempt.
    auto run = [](std::shared_ptr<AuthCubit> c, QString name, QString secret,
                  QPointer<SignInScreen> screen) -> QCoro::Task<> {
        co_await c->login(std::move(name), std::move(secret));
        // The page may have been closed during the wait; the controller is still held, the screen
        // is not.
        if (!screen) co_return;
        // Cleared before the redraw, which reads it. The outcome state was emitted inside login,
        // when the flag was still true, so that earlier onState left the button busy and this call
        // is needed to free it.
        screen->signingIn_ = false;
        screen->onState();
    };
    detach(run(controller, userName, password, self), QStringLiteral("SignInScreen"));
}

void SignInScreen::onState() {
    auto controller = controller_.lock();
    if (!controller) return;
    // While the employee list is being refreshed, Login is disabled and the refresh button shows
    // its progress.
    const bool updating = controller->is<AuthLoadingUpdateEmployees>();
    login_->setDisabledState(updating);
    login_->setLoading(signingIn_);
    updateUsers_->setLoading(updating);
}

// Failures of sign-in and of the refresh both arrive as AuthError and are shown alike. `state`
// refers into the controller, so the locked pointer has to stay in scope.
void SignInScreen::listen() {
    auto controller = controller_.lock();
    if (!controller) return;
    const AuthState& state = controller->state();
    if (std::holds_alternative<AuthUserLoggedIn>(state)) {
        setSuccessMassage(t.loginSuccessfully);
        detach(navigateAfterEmployeeLogin(this), QStringLiteral("SignInScreen"));
    } else if (const auto* invalid = std::get_if<AuthInvalid>(&state)) {
        setErrorMassage(invalid->message);
    } else if (std::holds_alternative<AuthUpdatedEmployees>(state)) {
        setSuccessMassage(t.employeesUpdatedSuccessfully);
    } else if (const auto* error = std::get_if<AuthError>(&state)) {
        setErrorMassage(error->message);
    }
}

void SignInScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The name is typed first: without a holder the keys would go nowhere
    // and Tab would put the password into the name's field.
    QWidget* held = window()->focusWidget();
    // Focus already inside this screen is left alone, so showing it again does not pull the cursor
    // from the password back to the name.
    if (!held || !isAncestorOf(held)) userName_->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void SignInScreen::changeEvent(QEvent* e) {
    // No onState here: it sets only busy and disabled flags, none of which depends on the
    // language.
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

void SignInScreen::retranslate() {
    title_->setText(t.login);
    description_->setText(t.loginDec);
    login_->setLabelText(t.login);
    updateUsers_->setLabelText(t.updateUsers);
}
