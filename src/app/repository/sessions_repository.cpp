/*
 * Runs an employee's sales sessions over the local services: starting, closing, deleting and
 * listing them, plus the orders and branches shown with them. Calls that change a session, and
 * those whose failure must be seen, log the exception and rethrow it. hasActiveSession,
 * getBranchesForEmployee and getSessionOrders log it and answer false or an empty list instead.
 * The rules that matter under concurrent use are left to the sessions service, which works on the
 * stored row.
 */
#include "app/repository/sessions_repository.h"

#include <stdexcept>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "helper/clock.h"

namespace {
const QString kSessionsRepositorySource = QStringLiteral("SessionsRepository");

// Call only from inside a catch block: it reads current_exception(), which is null elsewhere, and
// the shared helper rethrows what it gets.
void logFailure(const char* operation, const QString& prefix) {
    repo::logFailure(kSessionsRepositorySource + QLatin1Char('.') + QLatin1String(operation), prefix,
                     std::current_exception());
}
}  // namespace

SessionsRepository::SessionsRepository(std::shared_ptr<BranchesLocalService> branches,
                                       std::shared_ptr<SessionsLocalService> sessions,
                                       std::shared_ptr<OrderLocalService> orders,
                                       std::shared_ptr<ConfigRepository> config)
    : branches_(std::move(branches)),
      sessions_(std::move(sessions)),
      orders_(std::move(orders)),
      config_(std::move(config)) {}

QCoro::Task<bool> SessionsRepository::hasActiveSession() {
    try {
        const std::optional<qint64> employeeId = repo::signedInId(*config_);
        // Nobody signed in is an ordinary "no" here and is not logged, while getCurrentSession
        // treats it as a failure.
        if (!employeeId) co_return false;
        const std::optional<SessionModel> current =
            co_await sessions_->getCurrentSession(*employeeId);
        co_return current.has_value();
    } catch (...) {
        logFailure("hasActiveSession", QStringLiteral("Error checking active session: "));
    }
    co_return false;
}

QCoro::Task<std::optional<SessionModel>> SessionsRepository::getCurrentSession() {
    try {
        const qint64 employeeId = repo::requireSignedIn(*config_);
        // Awaited here rather than returned as a task, so that a failure is raised inside this try
        // and gets logged.
        co_return co_await sessions_->getCurrentSession(employeeId);
    } catch (...) {
        logFailure("getCurrentSession", QStringLiteral("Error fetching current session: "));
        throw;
    }
}

QCoro::Task<> SessionsRepository::startSession(qint64 branchId, double openingBalance) {
    try {
        const qint64 employeeId = repo::requireSignedIn(*config_);
        const std::optional<SessionModel> open = co_await sessions_->getCurrentSession(employeeId);
        // Thrown inside the try, so this refusal is logged like any other failure. The early check
        // gives the user a clear text before any insert is tried.
        if (open) throw MyException(t.sessionAlreadyStarted);
        // The service checks again inside the insert's own transaction and
        // writes the row with its code or nothing.
        co_await sessions_->startNewSession(branchId, employeeId, openingBalance);
    } catch (...) {
        logFailure("startSession",
                   QStringLiteral("Error starting session for branch %1: ").arg(branchId));
        throw;
    }
}

QCoro::Task<SessionModel> SessionsRepository::closeSession(SessionModel session) {
    try {
        // Only the id is taken from the record, and the closing time is the clock's at this call.
        // The caller should go on with the returned session, not the one it passed in.
        co_return co_await sessions_->closeOpenSession(session.id, Clock::now());
    } catch (...) {
        logFailure("closeSession", QStringLiteral("Error closing session id %1: ").arg(session.id));
        throw;
    }
}

QCoro::Task<> SessionsRepository::deleteSession(SessionModel session) {
    try {
        const bool deleted = co_await sessions_->deleteIfOpenAndEmpty(session.id);
        // The service reports a refusal as false, which becomes an exception so that the caller
        // cannot take it for success. Session 7 gives "Session 7 is closed, missing or no longer
        // empty", logged after "Error deleting session id 7: ".
        if (!deleted)
            throw std::runtime_error("Session " + std::to_string(session.id) +
                                     " is closed, missing or no longer empty");
    } catch (...) {
        logFailure("deleteSession",
                   QStringLiteral("Error deleting session id %1: ").arg(session.id));
        throw;
    }
}

QCoro::Task<PaginationResultModel<SessionModel>> SessionsRepository::getAllSessions(
    std::optional<qint64> branchId, std::optional<QDateTime> fromDate, qint64 page, QString search,
    std::optional<QDateTime> toDate) {
    try {
        const qint64 employeeId = repo::requireSignedIn(*config_);
        // Pages start at 1: a page of 0 or -3 is read as 1, and 4 stays 4.
        co_return co_await sessions_->getAllSessionsForEmployee(
            branchId, employeeId, std::move(fromDate), std::max<qint64>(1, page), std::move(search),
            std::move(toDate));
    } catch (...) {
        logFailure("getAllSessions", QStringLiteral("Error fetching all sessions: "));
        throw;
    }
}

QCoro::Task<QList<BranchModel>> SessionsRepository::getBranchesForEmployee() {
    try {
        co_return co_await repo::employeeBranches(branches_, repo::signedInId(*config_), true);
    } catch (...) {
        // Logged under the bare class name with no prefix, unlike the other methods, so the line
        // holds only the failure text.
        repo::logFailure(kSessionsRepositorySource, {}, std::current_exception());
    }
    co_return QList<BranchModel>{};
}

QCoro::Task<QList<CashierInvoiceModel>> SessionsRepository::getSessionOrders(qint64 sessionId) {
    try {
        co_return co_await orders_->getOrdersBySession(sessionId);
    } catch (...) {
        logFailure("getSessionOrders",
                   QStringLiteral("Error fetching session orders for session %1: ").arg(sessionId));
    }
    // Reached only after a failure, so to the caller a failed read looks like a session without
    // orders; the log tells them apart.
    co_return QList<CashierInvoiceModel>{};
}
