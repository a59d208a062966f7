/*
 * Keeps stock transfers from draft to uploaded, and reads them back with their employee and both
 * branches attached. A transfer starts as a draft, becomes pending once submitTransfer sets its
 * status, and stops being pending when it has a remote id, its submitted flag is 1 and no line is
 * left with is_uploaded 0. Reads go through one SQL select joined to employees and then through
 * mapRow, which looks up the branches row by row. Because the join and mapRow both leave out
 * transfers with missing relations, a separate query reports the pending ones among them.
 */
#include "app/services/local/stock_transfer_local_service.h"

#include "app/core/utils/document_code.h"
#include "app/data/database/schemas.h"
#include "app/models/branch_model.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/clock.h"
#include "helper/collections.h"
#include "helper/dates.h"
#include "helper/parse.h"

namespace {

const QString kTransfersTable = QStringLiteral("stock_transfers");

// A submitted transfer is pending while any one part is unsent. With remote_id 55 and
// is_submitted_uploaded 1, a single line at is_uploaded 0 still keeps it here. The text needs
// stock_transfers under the alias s. getNotUploadedCount spells out the same rule without the
// alias, so change both together.
const QString kPending = QStringLiteral(
    "s.status = 'submitted' AND (s.remote_id IS NULL OR s.is_submitted_uploaded IS NULL OR "
    "s.is_submitted_uploaded = 0 OR EXISTS (SELECT 1 FROM stock_transfer_items i WHERE "
    "i.stock_transfer_id = s.id AND i.is_uploaded = 0))");

// mapRow takes the employee out of these columns, so a query whose rows go there must select them
// and join employees as e.
QString selectWithEmployee() {
    return QStringLiteral("s.*, ") + Schemas::employees().toFieldJoin(QStringLiteral("e"));
}

// The row passes through BranchModel so that the nested branch has the form the model writes, not
// the raw column form.
std::optional<Json> branchRow(Tx& tx, const Json& id) {
    const Rows rows = tx.query(QStringLiteral("SELECT * FROM branches WHERE id = ? LIMIT 1"), {id});
    if (rows.empty()) return std::nullopt;
    return BranchModel::fromJson(rows.front()).toJson();
}

// A transfer whose source or destination branch is gone is dropped.
std::optional<StockTransferModel> mapRow(Tx& tx, const Json& row) {
    Json nested = Schemas::employees().toNestedJson(row);
    const auto from = branchRow(tx, Parse::member(row, "from_branch_id"));
    const auto to = branchRow(tx, Parse::member(row, "to_branch_id"));
    // Nothing is reported here: the caller sees only an empty result, the same for either missing
    // branch.
    if (!from || !to) return std::nullopt;
    nested["from_branches"] = *from;
    nested["to_branches"] = *to;
    return StockTransferModel::fromDb(nested);
}

// Rows whose branch is gone are skipped without an entry in setAside, which lists only rows that
// threw while being read.
QList<StockTransferModel> mapRows(Tx& tx, const Rows& rows, const UnreadableRows& setAside) {
    QList<StockTransferModel> out;
    for (const Json& row : rows) {
        std::optional<StockTransferModel> transfer;
        try {
            transfer = mapRow(tx, row);
        } catch (const DatabaseError&) {
            // A failed branch query is a failure of the database and not of this row, so it ends
            // the read even when setAside is given. This handler has to stay ahead of the general
            // one, which would otherwise list a good row as unreadable.
            throw;
        } catch (const std::exception& e) {
            if (!setAside) throw;
            setAside->append(unreadableRow(row, "code", e));
        }
        if (transfer) out.append(std::move(*transfer));
    }
    return out;
}

}  // namespace

QCoro::Task<QList<StockTransferModel>> StockTransferLocalService::list(QString tail,
                                                                       Params params,
                                                                       UnreadableRows setAside) {
    // The tail is joined on as raw SQL, so it must start with a space, use the aliases s and e,
    // and carry its values as placeholders in the order of params.
    auto job = [sql = QStringLiteral("SELECT ") + selectWithEmployee() +
                      QStringLiteral(" FROM stock_transfers s INNER JOIN employees e ON "
                                     "s.employee_id = e.id") +
                      tail,
                params = std::move(params),
                setAside](Tx& tx) { return mapRows(tx, tx.query(sql, params), setAside); };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<qint64> StockTransferLocalService::startNewTransfer(qint64 employeeId,
                                                                qint64 fromBranchId, QString notes,
                                                                qint64 toBranchId) {
    const QString deviceId = registeredDeviceId();
    // The status draft is what getCurrentDraft looks for, and it keeps the transfer out of
    // kPending until submitTransfer runs.
    Json row{{"employee_id", employeeId},
             {"from_branch_id", fromBranchId},
             {"to_branch_id", toBranchId},
             {"transfer_date", toIsoString(Clock::now())},
             {"status", "draft"}};
    // Blank notes are no notes: the row keeps NULL rather than an empty text.
    row["notes"] = notes.trimmed().isEmpty() ? Json() : Json(notes);
    auto job = [row = std::move(row), deviceId](Tx& tx) {
        return docs::insertWithCode(tx, kTransfersTable, row, DocumentCodePrefix::stockTransfer, deviceId)
            .id;
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<std::optional<StockTransferModel>> StockTransferLocalService::getCurrentDraft(
    qint64 employeeId) {
    const Params params{employeeId};
    // LIMIT 1 applies before mapRow, so when the newest draft has lost a branch the answer is
    // empty, not the next older draft.
    co_return firstOrNull(
        co_await list(QStringLiteral(" WHERE s.employee_id = ? AND s.status = 'draft' "
                                     "ORDER BY s.transfer_date DESC LIMIT 1"),
                      params));
}

QCoro::Task<> StockTransferLocalService::submitTransfer(StockTransferModel transfer) {
    // Only the id of the given model is used; its other fields are not written, so a stale copy
    // cannot overwrite the row.
    return docs::setColumns(db_, kTransfersTable, Json{{"status", "submitted"}}, transfer.id);
}

QCoro::Task<> StockTransferLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setColumns(db_, kTransfersTable, Json{{"remote_id", remoteId}}, id);
}

// This settles only the submitted flag. The transfer remains pending until setRemoteId has run and
// its lines are marked uploaded as well.
QCoro::Task<> StockTransferLocalService::markSubmittedUploaded(qint64 id) {
    return docs::setColumns(db_, kTransfersTable, Json{{"is_submitted_uploaded", 1}}, id);
}

QCoro::Task<std::optional<StockTransferModel>> StockTransferLocalService::getById(qint64 id) {
    const Params params{id};
    co_return firstOrNull(co_await list(QStringLiteral(" WHERE s.id = ? LIMIT 1"), params));
}

QCoro::Task<StockTransfersPage> StockTransferLocalService::getTransfersPaginated(qint64 page,
                                                                                 QString search) {
    docs::PagedQuery query;
    query.select =
        selectWithEmployee() + QStringLiteral(
                                   ", (SELECT COUNT(*) FROM stock_transfer_items i WHERE "
                                   "i.stock_transfer_id = s.id) as items_count");
    // The branches are joined here, unlike in list, so that transfers mapRow would drop are
    // already out of the rows being paged. The joins also let the search reach the branch names.
    query.from = QStringLiteral(
        "stock_transfers s INNER JOIN employees e ON s.employee_id = e.id"
        " INNER JOIN branches fb ON s.from_branch_id = fb.id"
        " INNER JOIN branches tb ON s.to_branch_id = tb.id");
    query.orderBy = QStringLiteral("s.transfer_date DESC");
    query.rule = docs::PageCountRule::zeroWhenEmpty;
    // True for every row, so there is a condition even when the search text is blank.
    query.conditions.add(QStringLiteral("1 = 1"));
    const QString text = search.trimmed();
    if (!text.isEmpty())
        query.conditions.addSearch(
            {QStringLiteral("s.code"), QStringLiteral("CAST(s.id AS TEXT)"),
             QStringLiteral("e.name"), QStringLiteral("fb.name"), QStringLiteral("tb.name")},
            text);
    docs::PagedRows paged = co_await docs::fetchPage(db_, std::move(query), page);
    // Only the rows are moved out of paged; its count and page numbers are still read further
    // down. There is no setAside here, so one unreadable row fails the whole page.
    auto job = [rows = std::move(paged.rows)](Tx& tx) {
        StockTransfersPage out;
        for (const Json& row : rows) {
            auto transfer = mapRow(tx, row);
            if (!transfer) continue;
            // The id has to be read before the transfer is moved into the items below. The line
            // count comes from the raw row, where the subquery put it.
            out.itemsCounts.insert(transfer->id,
                                   Parse::toIntOrZero(Parse::member(row, "items_count")));
            out.pagination.items.append(std::move(*transfer));
        }
        return out;
    };
    StockTransfersPage out = co_await db_->run(std::move(job));
    out.pagination.count = paged.count;
    out.pagination.numberOfPages = paged.numberOfPages;
    out.pagination.page = paged.page;
    out.pagination.pageSize = docs::kPageSize;
    co_return out;
}

QCoro::Task<QList<StockTransferModel>> StockTransferLocalService::getAllPendingSync(
    UnreadableRows setAside) {
    // Oldest transfers come first, so an upload that follows the list sends them in date order.
    return list(QStringLiteral(" WHERE ") + kPending +
                    QStringLiteral(" ORDER BY s.transfer_date ASC"),
                {}, std::move(setAside));
}

QCoro::Task<QList<std::pair<qint64, QString>>>
StockTransferLocalService::getPendingWithoutEmployeeOrBranch() {
    // Selects straight from stock_transfers without joining employees, since that join is what
    // hides these rows from getAllPendingSync. Sharing kPending keeps both methods agreed on what
    // is still to send.
    return docs::idsAndCodes(
        db_, QStringLiteral("SELECT s.id, s.code FROM stock_transfers s WHERE ") + kPending +
                 QStringLiteral(" AND ") +
                 docs::missingEmployeeOrBranch(
                     {QStringLiteral("s.from_branch_id"), QStringLiteral("s.to_branch_id")}) +
                 QStringLiteral(" ORDER BY s.transfer_date ASC, s.id ASC"));
}

QCoro::Task<qint64> StockTransferLocalService::getNotUploadedCount() {
    // Nothing is joined, so transfers with a missing employee or branch count too: of 3 pending
    // transfers, one without its branch, this gives 3 while getAllPendingSync gives 2.
    co_return docs::firstInt(co_await db_->query(QStringLiteral(
        "SELECT COUNT(*) as count FROM stock_transfers WHERE status = 'submitted' AND "
        "(remote_id IS NULL OR is_submitted_uploaded IS NULL OR is_submitted_uploaded = 0 OR "
        "id IN (SELECT stock_transfer_id FROM stock_transfer_items WHERE is_uploaded = 0))")));
}
