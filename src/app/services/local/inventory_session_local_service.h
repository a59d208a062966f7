#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "app/data/database/database.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/inventory_session_model.h"
#include "app/services/local/unreadable_rows.h"

// One page of the stored counts, newest start first.
struct InventorySessionsPage {
    // `count` and the pages are those of the counts the search matched.
    PaginationResultModel<InventorySessionModel> pagination;
    // Count id → its number of lines; a count without lines has no entry.
    QHash<qint64, qint64> itemsCounts;
    // Count id → its place in the whole list, the oldest being 1, whatever
    // the search: a count keeps its number when a search hides others.
    QHash<qint64, qint64> numbers;
    // Every listed count, whatever the search.
    qint64 total = 0;
};

// Inventory counts (table inventory_sessions). Changed only by targeted
// writes, never by rewriting the whole row from a copy.
class InventorySessionLocalService {
public:
    static constexpr qint64 kMaxSessionsPageSize = 1000;

    explicit InventorySessionLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Gives the new count's id. Fails with MyException (sessionAlreadyStarted)
    // while the employee has an open count, checked in the insert's own
    // transaction.
    QCoro::Task<qint64> startNewSession(qint64 branchId, qint64 employeeId);
    QCoro::Task<std::optional<InventorySessionModel>> getCurrentOpen(qint64 employeeId);
    QCoro::Task<> closeSession(InventorySessionModel session);
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    QCoro::Task<> markClosedUploaded(qint64 id);
    QCoro::Task<std::optional<InventorySessionModel>> getById(qint64 id);
    QCoro::Task<QList<InventorySessionModel>> getAllSessions();
    // Page `page` (from 1; past the last one, the last one) of `pageSize`
    // counts (1 to kMaxSessionsPageSize) whose code (its id without one),
    // branch name or employee name contains the trimmed `search` as
    // QString::contains ignoring case does; blank text keeps them all. The
    // page, its line counts and its numbers are read in one job, so all of
    // them see the same rows.
    QCoro::Task<InventorySessionsPage> getSessionsPage(qint64 page, QString search,
                                                       qint64 pageSize);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<InventorySessionModel>> getAllPendingSync(UnreadableRows setAside = nullptr);
    // Counts still to send whose employee or branch row is gone: the list
    // above never shows them. Each as (local id, code).
    QCoro::Task<QList<std::pair<qint64, QString>>> getPendingWithoutEmployeeOrBranch();
    QCoro::Task<qint64> getNotUploadedCount();

private:
    QCoro::Task<QList<InventorySessionModel>> list(QString tail, Params params = {},
                                                   UnreadableRows setAside = nullptr);
    std::shared_ptr<Database> db_;
};
