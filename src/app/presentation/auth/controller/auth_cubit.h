#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/device_state_model.h"

class AuthRepository;

struct AuthInitial {};
struct AuthInvalid {
    QString message;
};
struct AuthError {
    QString message;
};
struct AuthLoadingRegisterDevice {};
struct AuthLoadingCheckDeviceStatus {};
struct AuthDevicePending {};
struct AuthDeviceRejected {};
struct AuthDeviceDisconnected {};
struct AuthMaxRegisterDevice {};
struct AuthRegistered {};
struct AuthLoadingUpdateEmployees {};
struct AuthUpdatedEmployees {};
struct AuthUserLoggedIn {};
using AuthState = std::variant<AuthInitial, AuthInvalid, AuthError, AuthLoadingRegisterDevice,
                               AuthLoadingCheckDeviceStatus, AuthDevicePending, AuthDeviceRejected,
                               AuthDeviceDisconnected, AuthMaxRegisterDevice, AuthRegistered,
                               AuthLoadingUpdateEmployees, AuthUpdatedEmployees, AuthUserLoggedIn>;

// The controller of the entry screens: enrolment of the device, its approval
// status, the refresh of the employee list and the local sign-in. Every
// outcome is a state; no operation leaves a loading state behind it.
class AuthCubit : public StateCubit<AuthState> {
    Q_OBJECT
public:
    static constexpr int kActivityCodeLength = 9;

    explicit AuthCubit(std::shared_ptr<AuthRepository> repository);

    QCoro::Task<> initSetupScreen();
    QCoro::Task<> checkDeviceSetupStatus(bool showLoader = true);
    // `activityCode` comes without its dashes.
    QCoro::Task<> registerDevice(QString activityCode);
    QCoro::Task<> resetDeviceSetup();
    QCoro::Task<> updateEmployees();
    // Both already trimmed. A sign-in that arrives while one runs is ignored:
    // an attempt may wait up to half a minute after repeated failures.
    QCoro::Task<> login(QString userName, QString password);
    bool signingIn() const { return signingIn_; }

private:
    void _emitSetupResult(const DeviceStateModel& result);
    // Reports a failure of any kind as a state, logging the unexpected ones.
    void emitFailure(std::exception_ptr error, const char* operation);

    std::shared_ptr<AuthRepository> repository_;
    bool signingIn_ = false;
};

// Runs an operation of the controller while holding it, so that a page that
// closes half-way does not free the controller under its own operation.
QCoro::Task<> keepingAlive(std::shared_ptr<AuthCubit> controller, QCoro::Task<> operation);
