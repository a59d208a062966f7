/*
 * Supplies the steps the feature repositories repeat: finding the signed-in employee and the open
 * session, listing branches, searching products and turning a caught exception into log text. The
 * require helpers throw MyException where signedInId answers with an empty optional, so a caller
 * chooses between failing and going on without an employee. Nothing is cached here; each call asks
 * the configuration or a service again. StockDocumentRepository builds its branch list on the same
 * helpers but leaves failures to its caller.
 */
#include "app/repository/repository_support.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/data/api/exceptions.h"
#include "app/repository/config_repository.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace repo {

std::optional<qint64> signedInId(const ConfigRepository& config) {
    return config.localInstance().userLoggedInId;
}

qint64 requireSignedIn(const ConfigRepository& config) {
    const std::optional<qint64> id = signedInId(config);
    if (!id) throw MyException(t.unauthenticatedDescription);
    return *id;
}

QCoro::Task<SessionModel> requireCurrentSession(std::shared_ptr<SessionsLocalService> sessions,
                                                qint64 employeeId) {
    std::optional<SessionModel> session = co_await sessions->getCurrentSession(employeeId);
    if (!session) throw MyException(t.sessionNotFound);
    co_return std::move(*session);
}

QCoro::Task<QList<BranchModel>> employeeBranches(std::shared_ptr<BranchesLocalService> branches,
                                                 std::optional<qint64> employeeId,
                                                 bool activeOnly) {
    // With no employee the service is not asked at all.
    if (!employeeId) co_return QList<BranchModel>{};
    QList<BranchModel> all = co_await branches->getBranchesForEmployee(*employeeId);
    if (!activeOnly) co_return all;
    QList<BranchModel> active;
    for (const BranchModel& branch : all)
        if (branch.active) active.append(branch);
    co_return active;
}

// Rethrows the stored exception so that the catch clauses can sort it by type. `error` must hold
// one, since rethrowing a null pointer is undefined.
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const MyException& e) {
        return e.message;
    } catch (const ApiException& e) {
        return e.text();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}

void logFailure(const QString& source, const QString& prefix, std::exception_ptr error) {
    qCWarning(logFor(source)).noquote() << prefix + failureText(error);
}

// Not a coroutine itself: the debug line is written at the call, and emptyOnFailure then wraps the
// service's task.
QCoro::Task<QList<ProductModel>> searchBranchProducts(std::shared_ptr<ProductLocalService> products,
                                                      QString search, qint64 branchId, int limit,
                                                      QString source) {
    qCDebug(logFor(source)).noquote()
        << QStringLiteral("Searching Products for query: ") + search +
               QStringLiteral(", branchId: ") + QString::number(branchId);
    return emptyOnFailure(
        products->getProductsByCategoryId(-1, std::move(search), branchId, 1, limit),
        std::move(source));
}

// The task's bool is dropped, so true and false end alike; only an exception leaves a trace, in
// the log.
QCoro::Task<> warmUp(QCoro::Task<bool> task, QString source) {
    try {
        co_await std::move(task);
    } catch (...) {
        logFailure(source, {}, std::current_exception());
    }
}

}  // namespace repo

StockDocumentRepository::StockDocumentRepository(std::shared_ptr<BranchesLocalService> branches,
                                                 std::shared_ptr<ProductLocalService> products,
                                                 std::shared_ptr<ConfigRepository> config)
    : branches_(std::move(branches)), products_(std::move(products)), config_(std::move(config)) {}

StockDocumentRepository::~StockDocumentRepository() = default;

// A failed read reaches the caller, as no emptyOnFailure wraps it here.
QCoro::Task<QList<BranchModel>> StockDocumentRepository::getBranchesForEmployee() {
    return repo::employeeBranches(branches_, repo::signedInId(*config_), true);
}

// Passes the fixed limit of 30 and, unlike repo::searchBranchProducts, neither logs the search nor
// swaps a failure for an empty list.
QCoro::Task<QList<ProductModel>> StockDocumentRepository::searchProducts(qint64 branchId,
                                                                         QString search) {
    return products_->getProductsByCategoryId(-1, std::move(search), branchId, 1,
                                              kProductSearchLimit);
}
