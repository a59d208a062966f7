#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <optional>

#include "app/core/utils/my_exception.h"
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

// A stock document repository over its documents' store (`Documents`) and
// its lines' store (`Items`): the steps that open, find and end the one
// document an employee may have open, with each kind's own texts.
template <typename Documents, typename Items>
class StockDocumentRepositoryOf : public StockDocumentRepository {
public:
    StockDocumentRepositoryOf(std::shared_ptr<BranchesLocalService> branches, std::shared_ptr<Documents> documents,
                              std::shared_ptr<Items> items, std::shared_ptr<ProductLocalService> products,
                              std::shared_ptr<ConfigRepository> config)
        : StockDocumentRepository(std::move(branches), std::move(products), std::move(config)),
          documents_(std::move(documents)),
          items_(std::move(items)) {}

protected:
    // A read of one document by an id (an employee's, the document's own).
    template <typename Document>
    using Finder = QCoro::Task<std::optional<Document>> (Documents::*)(qint64);

    // The signed-in employee's open document; none with nobody signed in.
    template <typename Document>
    QCoro::Task<std::optional<Document>> signedInDocument(Finder<Document> current) {
        const std::optional<qint64> employeeId = repo::signedInId(*config_);
        if (!employeeId) co_return std::nullopt;
        co_return co_await ((*documents_).*current)(*employeeId);
    }

    // Opens the employee's one document, in the starts' queue: the sign-in
    // is checked first, then `check`, then that none is open yet
    // (`alreadyOpen`); `create` makes it and it is read back (`failed` when
    // it is not there).
    template <typename Document>
    QCoro::Task<Document> startDocument(Finder<Document> current, std::function<void()> check,
                                        std::function<QCoro::Task<qint64>(qint64 employeeId)> create,
                                        QString alreadyOpen, QString failed) {
        SerialQueue::Turn turn = co_await starts_.next();
        const qint64 employeeId = repo::requireSignedIn(*config_);
        if (check) check();
        const std::optional<Document> open = co_await ((*documents_).*current)(employeeId);
        if (open) throw MyException(alreadyOpen);
        co_await create(employeeId);
        std::optional<Document> started = co_await ((*documents_).*current)(employeeId);
        if (!started) throw MyException(failed);
        co_return std::move(*started);
    }

    // Ends `document` by `end` and reads it back by `byId` (`failed` when it
    // is gone).
    template <typename Document>
    QCoro::Task<Document> endDocument(Document document, QCoro::Task<> (Documents::*end)(Document),
                                      Finder<Document> byId, QString failed) {
        const qint64 id = document.id;
        co_await ((*documents_).*end)(std::move(document));
        std::optional<Document> ended = co_await ((*documents_).*byId)(id);
        if (!ended) throw MyException(failed);
        co_return std::move(*ended);
    }

    std::shared_ptr<Documents> documents_;
    std::shared_ptr<Items> items_;
};
