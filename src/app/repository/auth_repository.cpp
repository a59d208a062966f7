/*
 * Enrols the device, copies the tenant's employees into the local database and signs them in
 * against that copy. Enrolment answers and the signed-in id are kept in the configuration, while
 * the employee itself is cached in loggedIn_ and read again through the id when the cache is
 * empty. Sign-in needs a digest key in the settings and an employee table already filled by
 * updateEmployees(). A counter of failed attempts sets how long the next one is held back.
 */
#include "app/repository/auth_repository.h"

#include <QCoroTimer>
#include <QMessageAuthenticationCode>
#include <algorithm>
#include <vector>

#include "app/app_settings.h"
#include "app/core/i18n/locale_settings.h"
#include "app/data/api/exceptions.h"
#include "app/data/database/database.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "app/services/api/employee_api_service.h"
#include "app/services/api/main_api_service.h"
#include "app/services/local/employee_local_service.h"
#include "helper/logging.h"

namespace {

const QLoggingCategory& authLog() {
    return logFor(QStringLiteral("AuthRepository"));
}

// No digest key in the settings: the digests could never match.
class MissingDigestKey : public std::runtime_error {
public:
    MissingDigestKey() : std::runtime_error("Password digest key is not set") {}
};

QCoro::Task<> timerDelay(std::chrono::milliseconds duration) {
    co_await QCoro::sleepFor(duration);
}

}  // namespace

AuthRepository::AuthRepository(std::shared_ptr<EmployeeLocalService> employees,
                               std::shared_ptr<EmployeeApiService> employeeApi,
                               std::shared_ptr<MainApiService> mainApi,
                               std::shared_ptr<Database> database)
    : employees_(std::move(employees)),
      employeeApi_(std::move(employeeApi)),
      mainApi_(std::move(mainApi)),
      db_(std::move(database)),
      delay_(timerDelay) {}

// An empty function puts the timer back, so delay_ can be called at any time.
void AuthRepository::setDelay(Delay delay) { delay_ = delay ? std::move(delay) : Delay(timerDelay); }

// With five free attempts, 4 failures give 0 s, 5 give 1 s, 6 give 2 s and 9 give 16 s; from 10 on
// it is 30 s.
std::chrono::milliseconds AuthRepository::signInWait(int failedInARow) {
    if (failedInARow < kFreeAttempts) return std::chrono::milliseconds(0);
    const int exponent = failedInARow - kFreeAttempts;
    // The next step would be 32 s, already above the limit; stopping here also keeps the shift
    // within an int for large counts.
    if (exponent >= 5) return kLongestWait;
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(1 << exponent), kLongestWait);
}

QCoro::Task<DeviceStateModel> AuthRepository::registerDevice(QString activityCode) {
    const DeviceStateModel result = co_await mainApi_->registerDevice(activityCode);
    // Reached only when the server call succeeded; if it throws, the stored setup stays as it was.
    co_await _saveSetupResult(activityCode, result);
    co_return result;
}

QCoro::Task<DeviceStateModel> AuthRepository::checkDeviceSetupStatus() {
    const auto configuration = config();
    const QString activityCode = configuration->localInstance().activityCode;
    if (activityCode.isEmpty()) throw ApiExceptionMessage(t.plsEnterValidActivityCode);
    const DeviceStateModel result = co_await mainApi_->checkDeviceSetupStatus(activityCode);
    // A disconnected answer takes this path alone, so its other fields are not written to the
    // configuration.
    if (result.status == DeviceSetupStatus::disconnected) {
        co_await configuration->clearDeviceConnection();
    } else {
        co_await _saveSetupResult(activityCode, result);
    }
    co_return result;
}

QCoro::Task<> AuthRepository::_saveSetupResult(QString activityCode, DeviceStateModel result) {
    // Any status but connected passes an empty token, so an earlier one is not kept beside the new
    // status. isConnected() has to imply a token, as it is dereferenced without a further check.
    ConfigModel::Changes changes{
        .subdomain = result.subdomain,
        .deviceToken = result.isConnected() ? *result.token : QString(),
        .deviceId = result.deviceId,
        .activityCode = activityCode,
        .deviceStatus = result.status.name(),
    };
    // Without a valid server time this field stays unset in the changes.
    if (result.serverDateTime && result.serverDateTime->isValid()) {
        changes.lastDateTimeUpdated = result.serverDateTime->toLocalTime();
    }
    const auto configuration = config();
    co_await configuration->update(std::move(changes));
}

QCoro::Task<> AuthRepository::resetDeviceSetup() {
    const auto configuration = config();
    co_await configuration->clearDeviceSetup();
}

QCoro::Task<> AuthRepository::updateEmployees() {
    // Downloaded before the transaction begins, so a failed request leaves the table untouched and
    // no transaction is held open during network traffic.
    const std::vector<EmployeeModel> downloaded = co_await employeeApi_->getUsers();
    // One transaction: a failure half-way must not leave nobody able to sign in.
    auto replaceAll = [downloaded](Tx& tx) {
        // Clearing first also removes employees who are no longer in the list; an empty list
        // leaves the table empty.
        tx.execute(QStringLiteral("DELETE FROM employees"));
        for (const EmployeeModel& employee : downloaded) {
            tx.insert(QStringLiteral("employees"), employee.toRow(), OnConflict::replace);
        }
    };
    co_await db_->transaction(std::move(replaceAll));
}

QCoro::Task<> AuthRepository::login(QString userName, QString password) {
    qCDebug(authLog()).noquote() << QStringLiteral("Attempting login for user: ") + userName;
    QString digest;
    try {
        // Done before the wait and the look-up, so an unset key fails at once and does not count
        // as a failed sign-in.
        digest = hashPassword(password);
    } catch (const MissingDigestKey& e) {
        qCWarning(authLog()) << e.what();
        throw ApiExceptionMessage(t.main.somethingErrorTryAgain);
    }
    // Uses the failures before this attempt: the fifth failure itself is not delayed, the sixth
    // attempt waits 1 s.
    const std::chrono::milliseconds wait = signInWait(failedSignIns_);
    if (wait.count() > 0) {
        // A copy keeps the callable alive while its coroutine is suspended, even if setDelay()
        // replaces the member meanwhile.
        const Delay delay = delay_;
        co_await delay(wait);
    }
    const std::optional<EmployeeModel> employee = co_await employees_->login(userName, digest);
    // Only a look-up without a match counts; an exception from the look-up leaves the counter
    // alone.
    if (!employee) {
        ++failedSignIns_;
        throw ApiExceptionMessage(t.invalidUsernameOrPassword);
    }
    failedSignIns_ = 0;
    const auto configuration = config();
    ConfigModel::Changes signedIn{.userLoggedInId = employee->id};
    co_await configuration->update(std::move(signedIn));
    // Set last, so if the configuration update throws, the cache does not show an employee whose
    // id was not stored.
    loggedIn_ = employee;
}

QCoro::Task<std::optional<EmployeeModel>> AuthRepository::getLoggedInEmployee() {
    // The cached copy wins, so changes made by updateEmployees() do not show here until the cache
    // is emptied, as logout() does.
    if (loggedIn_) co_return loggedIn_;
    const std::optional<qint64> id = config()->localInstance().userLoggedInId;
    if (!id) co_return std::nullopt;
    loggedIn_ = co_await employees_->getById(*id);
    co_return loggedIn_;
}

QCoro::Task<> AuthRepository::logout() {
    // Emptied before the configuration is awaited, so nobody is served the old employee from the
    // cache while the id is being cleared.
    loggedIn_.reset();
    const auto configuration = config();
    co_await configuration->clearLoggedInUser();
}

QString AuthRepository::hashPassword(const QString& password) const {
    const std::optional<QString>& key = find<AppSettings>()->passwordDigestKey();
    // An empty key is treated like an absent one; login() turns this exception into a message for
    // the user.
    if (!key || key->isEmpty()) throw MissingDigestKey();
    return hashPassword(password, *key);
}

// The password is the message and the key is the HMAC key, both as UTF-8. The result has 64
// characters for any password, and changing either encoding would stop it matching the stored
// digests.
QString AuthRepository::hashPassword(const QString& password, const QString& key) {
    return QString::fromLatin1(QMessageAuthenticationCode::hash(password.toUtf8(), key.toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}
