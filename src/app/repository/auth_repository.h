#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/device_state_model.h"
#include "app/models/employee_model.h"

class Database;
class EmployeeApiService;
class EmployeeLocalService;
class MainApiService;

// Device enrolment in a tenant and the employees' sign-in. Sign-in is local:
// the password's digest is compared with the one downloaded for the
// employee, so it works offline.
class AuthRepository {
public:
    // The wait before a sign-in after repeated failures; a timer by default,
    // so that tests can record the waits instead of sitting through them.
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    // Failed sign-ins in a row before each further attempt waits.
    static constexpr int kFreeAttempts = 5;
    static constexpr std::chrono::seconds kLongestWait{30};
    AuthRepository(std::shared_ptr<EmployeeLocalService> employees,
                   std::shared_ptr<EmployeeApiService> employeeApi,
                   std::shared_ptr<MainApiService> mainApi, std::shared_ptr<Database> database);

    // Enrols the device and stores the answer.
    QCoro::Task<DeviceStateModel> registerDevice(QString activityCode);
    // Asks whether the stored enrolment is approved and stores the answer; a
    // disconnected device forgets its connection but keeps its code.
    QCoro::Task<DeviceStateModel> checkDeviceSetupStatus();
    // Forgets the enrolment and the signed-in id; the cached employee stays.
    QCoro::Task<> resetDeviceSetup();
    // Replaces the local employees by the tenant's list, all or nothing.
    QCoro::Task<> updateEmployees();
    // Throws ApiExceptionMessage when no employee matches. After five failed
    // attempts in a row each attempt first waits 1, 2, 4 … s, at most 30 s,
    // so a password cannot be guessed at speed on a lost device.
    QCoro::Task<> login(QString userName, QString password);
    static std::chrono::milliseconds signInWait(int failedInARow);
    void setDelay(Delay delay);
    int failedSignIns() const { return failedSignIns_; }
    QCoro::Task<std::optional<EmployeeModel>> getLoggedInEmployee();
    QCoro::Task<> logout();

    // Lower-case hex HMAC-SHA256 of the password under the digest key of the
    // program's settings; throws when no key is set.
    QString hashPassword(const QString& password) const;
    static QString hashPassword(const QString& password, const QString& key);

private:
    QCoro::Task<> _saveSetupResult(QString activityCode, DeviceStateModel result);

    std::shared_ptr<EmployeeLocalService> employees_;
    std::shared_ptr<EmployeeApiService> employeeApi_;
    std::shared_ptr<MainApiService> mainApi_;
    std::shared_ptr<Database> db_;
    std::optional<EmployeeModel> loggedIn_;
    Delay delay_;
    int failedSignIns_ = 0;
};
