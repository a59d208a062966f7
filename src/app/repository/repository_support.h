#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "app/core/utils/serial_queue.h"
#include "app/models/branch_model.h"
#include "app/models/product_model.h"
#include "app/models/session_model.h"

class BranchesLocalService;
class ProductLocalService;
class ConfigRepository;
class SessionsLocalService;

// What the feature repositories share: the signed-in employee as the
// configuration holds it at the call, the current session, the employee's
// branches and the texts their failures are logged with.
namespace repo {

std::optional<qint64> signedInId(const ConfigRepository& config);
// Fails with the unauthenticated text when nobody is signed in.
qint64 requireSignedIn(const ConfigRepository& config);

// The employee's newest open session; fails with the session-not-found text.
QCoro::Task<SessionModel> requireCurrentSession(std::shared_ptr<SessionsLocalService> sessions,
                                                qint64 employeeId);

// The signed-in employee's branches (only the active ones when asked); none
// with nobody signed in.
QCoro::Task<QList<BranchModel>> employeeBranches(std::shared_ptr<BranchesLocalService> branches,
                                                 std::optional<qint64> employeeId, bool activeOnly);

// The user-facing text of a failure: the message of a rule failure, the user
// text of a cloud failure, else what() of the exception.
QString failureText(std::exception_ptr error);

// Logs "<prefix><failure text>" under the source name.
void logFailure(const QString& source, const QString& prefix, std::exception_ptr error);

// The task's list, or an empty list when it fails (logged under the source).
template <typename T>
QCoro::Task<QList<T>> emptyOnFailure(QCoro::Task<QList<T>> task, QString source) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        logFailure(source, {}, std::current_exception());
    }
    co_return QList<T>{};
}

// Awaits a warm-up (a search copy made ahead of the first search); its
// failure only costs the first search its speed, so it is logged, never
// thrown.
QCoro::Task<> warmUp(QCoro::Task<bool> task, QString source);

// The invoice forms' product search: the branch's products matching the
// text, at most `limit`, logged; an empty list when the read fails.
QCoro::Task<QList<ProductModel>> searchBranchProducts(std::shared_ptr<ProductLocalService> products,
                                                      QString search, qint64 branchId, int limit,
                                                      QString source);

}  // namespace repo

// What the stock count and stock transfer repositories share: the signed-in
// employee's active branches, a branch's product search, and the queue their
// starts wait in, so a double tap cannot open two documents.
class StockDocumentRepository {
public:
    static constexpr int kProductSearchLimit = 30;

    // Active ones only; empty with nobody signed in.
    QCoro::Task<QList<BranchModel>> getBranchesForEmployee();
    QCoro::Task<QList<ProductModel>> searchProducts(qint64 branchId, QString search);

protected:
    StockDocumentRepository(std::shared_ptr<BranchesLocalService> branches,
                            std::shared_ptr<ProductLocalService> products,
                            std::shared_ptr<ConfigRepository> config);
    ~StockDocumentRepository();

    std::shared_ptr<BranchesLocalService> branches_;
    std::shared_ptr<ProductLocalService> products_;
    std::shared_ptr<ConfigRepository> config_;
    SerialQueue starts_;
};
