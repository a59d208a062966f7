/*
 * Turns the repository's enrolment, approval and sign-in calls into AuthState values for the entry
 * screens. An operation emits a loading state where it has one, awaits the repository, then emits
 * the outcome: device answers go through _emitSetupResult, caught exceptions through emitFailure.
 * The catch-all blocks only store the exception, so the failure state is emitted after the handler
 * has ended. Operations use members after their awaits, so the controller must outlive them, which
 * keepingAlive ensures.
 */
#include "app/presentation/auth/controller/auth_cubit.h"

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/exceptions.h"
#include "app/repository/auth_repository.h"
#include "app/repository/config_repository.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

const QLoggingCategory& authCubitLog() {
    return logFor(QStringLiteral("AuthCubit"));
}

// Clears the flag however the sign-in ends.
struct SigningIn {
    // Holds a reference to the controller's own flag, so the controller must outlive the guard.
    explicit SigningIn(bool& flag) : flag_(flag) { flag_ = true; }
    ~SigningIn() { flag_ = false; }
    bool& flag_;
};

}  // namespace

AuthCubit::AuthCubit(std::shared_ptr<AuthRepository> repository)
    : repository_(std::move(repository)) {}

// Rethrows the stored exception to sort it by type: an ApiException brings its own text for the
// user and is not logged here.
void AuthCubit::emitFailure(std::exception_ptr error, const char* operation) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        emitState(AuthError{e.text()});
    } catch (...) {
        // Connection errors the client passes on unmapped, unreadable
        // answers and database errors: logged with their kind, shown as the
        // generic message. None of them carries a credential.
        qCWarning(authCubitLog()).noquote()
            << QStringLiteral("%1 failed: %2").arg(QLatin1String(operation), exceptionText(error));
        emitState(AuthError{t.main.somethingErrorTryAgain});
    }
}

QCoro::Task<> AuthCubit::initSetupScreen() {
    if (!config()->isPendingApproval()) co_return;
    // Emitted before the request, so the approval status shows while the answer is on its way;
    // passing false keeps the loading state from replacing it.
    emitState(AuthDevicePending{});
    co_await checkDeviceSetupStatus(false);
}

QCoro::Task<> AuthCubit::checkDeviceSetupStatus(bool showLoader) {
    if (showLoader) emitState(AuthLoadingCheckDeviceStatus{});
    std::exception_ptr failure;
    try {
        const DeviceStateModel result = co_await repository_->checkDeviceSetupStatus();
        _emitSetupResult(result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) emitFailure(failure, "checkDeviceSetupStatus");
}

QCoro::Task<> AuthCubit::registerDevice(QString activityCode) {
    // Dashes count towards the size, so a nine-character code that still has them is refused here
    // without a request.
    if (activityCode.size() != kActivityCodeLength) {
        emitState(AuthInvalid{t.plsEnterValidActivityCode});
        co_return;
    }
    emitState(AuthLoadingRegisterDevice{});
    std::exception_ptr failure;
    try {
        const DeviceStateModel result = co_await repository_->registerDevice(activityCode);
        _emitSetupResult(result);
    } catch (const MaxRegisterDevice&) {
        // Has to stand before the catch-all, which would turn the device limit into a plain error;
        // as its own state it opens a dialog in SetupScreen.
        emitState(AuthMaxRegisterDevice{});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) emitFailure(failure, "registerDevice");
}

QCoro::Task<> AuthCubit::resetDeviceSetup() {
    co_await repository_->resetDeviceSetup();
    emitState(AuthInitial{});
}

QCoro::Task<> AuthCubit::updateEmployees() {
    emitState(AuthLoadingUpdateEmployees{});
    std::exception_ptr failure;
    try {
        co_await repository_->updateEmployees();
        emitState(AuthUpdatedEmployees{});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) emitFailure(failure, "updateEmployees");
}

QCoro::Task<> AuthCubit::login(QString userName, QString password) {
    if (signingIn_) co_return;
    if (userName.isEmpty() || password.isEmpty()) {
        emitState(AuthInvalid{t.pleaseEnterValidUsernameAndPassword});
        co_return;
    }
    // Set only after the empty check, so refused input never marks the controller busy. The guard
    // lasts to the end of the coroutine, so signingIn() is still true while the outcome state is
    // emitted.
    SigningIn guard(signingIn_);
    std::exception_ptr failure;
    try {
        co_await repository_->login(userName, password);
        emitState(AuthUserLoggedIn{});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) emitFailure(failure, "login");
}

void AuthCubit::_emitSetupResult(const DeviceStateModel& result) {
    if (result.isConnected()) {
        emitState(AuthRegistered{});
    } else if (result.status == DeviceSetupStatus::rejected) {
        emitState(AuthDeviceRejected{});
    } else if (result.status == DeviceSetupStatus::disconnected) {
        emitState(AuthDeviceDisconnected{});
    } else {
        // Any status without a branch of its own counts as pending, so the user keeps a way to ask
        // again.
        emitState(AuthDevicePending{});
    }
}

QCoro::Task<> keepingAlive(std::shared_ptr<AuthCubit> controller, QCoro::Task<> operation) {
    (void)controller;  // held by the frame until the operation ends
    co_await std::move(operation);
}
