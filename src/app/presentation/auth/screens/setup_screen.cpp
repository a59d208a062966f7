/*
 * Shows the activity-code form or the approval status, following the state of an AuthCubit it
 * holds only weakly. Each state change runs onState, which redraws the screen and may safely run
 * again for the same state, and then listen, which does the one-time things: toasts, the
 * device-limit dialog and the move to the first sync. User actions go back to the controller
 * through keepingAlive, so a request survives the closing of the screen.
 */
#include "app/presentation/auth/screens/setup_screen.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/presentation/auth/controller/auth_cubit.h"
#include "app/presentation/auth/widgets/auth_body.h"
#include "app/presentation/auth/widgets/auth_widgets.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"

namespace {

constexpr int kContentWidth = 460;
constexpr int kMinContentWidth = 330;

// Makes an empty centre column with a vertical layout, between 330 and 460 pixels wide; callers
// fill it through layout().
QWidget* column(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    w->setMaximumWidth(kContentWidth);
    // Wide enough for the field and the hints on the narrowest phone.
    w->setMinimumWidth(kMinContentWidth);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    return w;
}

}  // namespace

// The shared pointer is used for the connections, but only a weak one is kept, so the screen does
// not prolong the controller's life.
SetupScreen::SetupScreen(std::shared_ptr<AuthCubit> controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("setupScreen"));
    // Owned by the screen rather than by the field, so activityCode() can read it whatever body is
    // shown.
    code_ = new TextController({}, this);

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("setupForm"));
    auto* formCol = new QVBoxLayout(form_);
    formCol->setContentsMargins(0, 0, 0, 0);
    formCol->setSpacing(16);
    title_ = styledLabel({}, TextStyles::bold32Primary());
    title_->setObjectName(QStringLiteral("setupTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    description_ = styledLabel({}, TextStyles::regular16SubText());
    description_->setObjectName(QStringLiteral("setupDescription"));
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    field_ = new ActivityCodeTextField(code_);
    register_ = new PrimaryButton({.onTap = [this] { confirmRegistration(); }});
    register_->setProperty("setupAction", QStringLiteral("registerDevice"));
    formCol->addWidget(authLogo(), 0, Qt::AlignHCenter);
    formCol->addWidget(title_);
    formCol->addWidget(description_);
    formCol->addWidget(field_);
    formCol->addSpacing(8);
    formCol->addWidget(register_);

    // The form and the pending status share this column; the rejected status has its own, because
    // its body is built without the support part.
    formContent_ = column("setupContent");
    formContent_->layout()->addWidget(form_);
    rejectedContent_ = column("setupRejectedContent");

    withSupport_ = new AuthBody(formContent_, true);
    withoutSupport_ = new AuthBody(rejectedContent_, false);
    bodies_ = new QStackedWidget;
    bodies_->addWidget(withSupport_);
    bodies_->addWidget(withoutSupport_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bodies_);

    if (controller) {
        // Slots run in the order they are connected, so the screen is already redrawn when listen
        // shows a toast or navigates.
        connect(controller.get(), &Cubit::changed, this, &SetupScreen::onState);
        connect(controller.get(), &Cubit::changed, this, &SetupScreen::listen);
    }
    // The labels were created empty and get their first texts here. onState then draws the state
    // the controller already has, since the signal only tells of later changes; listen is left
    // out, so an old outcome raises no toast.
    retranslate();
    onState();
}

// The field's text carries dashes while the controller counts bare characters: "12-34" becomes
// "1234".
QString SetupScreen::activityCode() const {
    QString code = code_->text();
    code.remove(QLatin1Char('-'));
    return code;
}

AuthBody* SetupScreen::shownBody() const {
    // The cast holds because only the two AuthBody widgets are ever added to the stack.
    return static_cast<AuthBody*>(bodies_->currentWidget());
}

// Rebuilds the status view from scratch on each call and picks the body to show. The locked
// pointer must live to the end of the method, as `state` refers into the controller.
void SetupScreen::onState() {
    auto controller = controller_.lock();
    if (!controller) return;
    const AuthState& state = controller->state();
    const bool rejected = std::holds_alternative<AuthDeviceRejected>(state);
    const bool pending = std::holds_alternative<AuthDevicePending>(state);
    const bool checking = std::holds_alternative<AuthLoadingCheckDeviceStatus>(state);

    if (status_) {
        // Hidden at once so that old and new views never show together, but deleted later: the
        // change may come from a button inside this very view, whose handler is still running.
        status_->hide();
        status_->deleteLater();
        status_ = nullptr;
    }
    // The callbacks hold the controller weakly and lock it per tap; a tap after it is gone does
    // nothing.
    std::weak_ptr<AuthCubit> weak = controller_;
    if (rejected) {
        status_ = DeviceSetupStatusBody::rejected([weak] {
            if (auto c = weak.lock())
                detach(keepingAlive(c, c->resetDeviceSetup()), QStringLiteral("SetupScreen"));
        });
        rejectedContent_->layout()->addWidget(status_);
        bodies_->setCurrentWidget(withoutSupport_);
        return;
    }
    bodies_->setCurrentWidget(withSupport_);
    if (pending || checking) {
        // A running check keeps the pending view and only passes its busy flag, so Refresh does
        // not throw the user back to the form.
        status_ = DeviceSetupStatusBody::pending(checking, [weak] {
            if (auto c = weak.lock())
                detach(keepingAlive(c, c->checkDeviceSetupStatus(true)),
                       QStringLiteral("SetupScreen"));
        });
        // Hidden, not removed, so the typed code is still there when the form returns.
        form_->hide();
        formContent_->layout()->addWidget(status_);
        return;
    }
    // All remaining states show the form, among them AuthInitial after a reset. The button is busy
    // for AuthLoadingRegisterDevice alone, so any outcome frees it.
    form_->show();
    register_->setLoading(std::holds_alternative<AuthLoadingRegisterDevice>(state));
}

// Kept apart from onState because that one also runs at construction and on a language change,
// where a toast or a navigation must not be repeated.
void SetupScreen::listen() {
    auto controller = controller_.lock();
    if (!controller) return;
    const AuthState& state = controller->state();
    if (const auto* invalid = std::get_if<AuthInvalid>(&state)) {
        setWarningMassage(invalid->message);
    } else if (const auto* error = std::get_if<AuthError>(&state)) {
        setErrorMassage(error->message);
    } else if (std::holds_alternative<AuthMaxRegisterDevice>(state)) {
        AuthDialogs::maxRegisterDevice(this);
    } else if (std::holds_alternative<AuthDeviceDisconnected>(state)) {
        setWarningMassage(t.deviceDisconnectedDec);
    } else if (std::holds_alternative<AuthRegistered>(state)) {
        setSuccessMassage(t.registeredSuccessfullyWelcomeToTovan);
        detach(ContextExtentions::pushAndPopAll(this, InitSyncRoute()),
               QStringLiteral("SetupScreen"));
    }
}

// Asks before registering. The code's length is not checked here: a short code still gets the
// dialog, and the controller answers the confirmation with AuthInvalid, shown as a warning.
void SetupScreen::confirmRegistration() {
    QPointer<SetupScreen> self(this);
    ConfirmDialog::show(this, {.color = AppColors::primary,
                               .iconPath = QStringLiteral("assets/svg/verify.svg"),
                               .title = t.registerDevice,
                               .description = t.registerDeviceDec,
                               .onConfirm =
                                   [self] {
                                       // The dialog's callback may run after the screen is gone.
                                       // The code is read now, at the confirmation, not when the
                                       // dialog was opened.
                                       if (!self) return;
                                       auto c = self->controller_.lock();
                                       if (!c) return;
                                       detach(
                                           keepingAlive(c, c->registerDevice(self->activityCode())),
                                           QStringLiteral("SetupScreen"));
                                   },
                               .secondaryColor = AppColors::white});
}

void SetupScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        retranslate();
        // The status view has no retranslation here, so it is built anew in the new language.
        onState();
    }
    QWidget::changeEvent(e);
}

void SetupScreen::retranslate() {
    title_->setText(t.systemSetup);
    description_->setText(t.systemSetupDec);
    register_->setLabelText(t.registerDevice);
}
