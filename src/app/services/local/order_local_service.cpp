#include "app/services/local/order_local_service.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/core/utils/document_code.h"
#include "app/data/database/database.h"
#include "app/data/database/text_search_index.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/parse.h"

namespace {

const QString kOrdersTable = QStringLiteral("cashier_invoices");
const QString kOrderRemoteId = QStringLiteral("remote_id");

// The list's searched expressions, in the order its condition tests them.
const QStringList& orderSearchColumns() {
    static const QStringList columns{
        QStringLiteral("client"),           QStringLiteral("code"),
        QStringLiteral("invoice_number"),   QStringLiteral("CAST(session_id AS TEXT)"),
        QStringLiteral("CAST(id AS TEXT)"), QStringLiteral("CAST(remote_id AS TEXT)")};
    return columns;
}

// The page of the orders list for a search text (`pattern`, the bound
// "%text%") with an optional branch and session, answered from the
// connection's search copy of the table: the rows, their order and the count
// are those the list's LIKE tests give, and only the page's rows are read.
// None when not `wanted` or when the copy cannot answer exactly; the caller
// then sends its statements.
QCoro::Task<std::optional<docs::PagedRows>> fetchSearchedOrdersPage(std::shared_ptr<Database> db,
                                                                    bool wanted, QString pattern,
                                                                    std::optional<qint64> branch,
                                                                    std::optional<qint64> session,
                                                                    qint64 page) {
    if (!wanted) co_return std::nullopt;
    TextIndexShape shape = OrderLocalService::searchShape();
    TextIndexFilter filter;
    filter.branch = branch;
    filter.session = session;
    auto job = [shape = std::move(shape), pattern = pattern.toStdString(), filter,
                page](Tx& tx) -> std::optional<docs::PagedRows> {
        const auto ids = textIndexOf(tx, shape).matching(tx, pattern, filter);
        if (!ids) return std::nullopt;
        docs::PagedRows out;
        out.count = static_cast<qint64>(ids->size());
        // A negative offset reads as none, as the engine's OFFSET does.
        const qint64 first = std::max<qint64>(0, (page - 1) * docs::kPageSize);
        if (first >= out.count) return out;
        const qint64 last = std::min(out.count, first + docs::kPageSize);
        const Params keys(ids->begin() + first, ids->begin() + last);
        out.rows = tx.query(QStringLiteral("SELECT * FROM ") + shape.table +
                                QStringLiteral(" WHERE id IN (") +
                                docs::placeholders(static_cast<qsizetype>(keys.size())) +
                                QStringLiteral(") ORDER BY id DESC"),
                            keys);
        return out;
    };
    std::optional<docs::PagedRows> out = co_await db->run(std::move(job));
    if (out) {
        out->numberOfPages = docs::pageCount(out->count, docs::PageCountRule::atLeastOne);
        out->page = page;
    }
    co_return out;
}

// The dashboard's figures of the order just written, in the write's
// transaction; after the row, so that they are what it now holds.
void storeOrderFigures(Tx& tx, const CashierInvoiceModel& order) {
    tx.update(kOrdersTable, CashierOrderFigures::toRow(CashierOrderFigures::of(order)),
              Json(order.id));
    OrderLocalService::storeOrderTallies(tx, order.id, CashierOrderTally::of(order));
}

}  // namespace

void OrderLocalService::storeOrderTallies(Tx& tx, qint64 orderId,
                                          const QList<CashierOrderTally>& lines) {
    tx.execute(QStringLiteral("DELETE FROM cashier_invoice_tallies WHERE order_id = ?"),
               {orderId});
    qint64 place = 0;
    for (const CashierOrderTally& line : lines)
        tx.execute(QStringLiteral("INSERT INTO cashier_invoice_tallies (order_id, place, "
                                  "product_id, quantity, name_ar, name_en) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {orderId, place++, line.productId, line.quantity, line.nameAr.toStdString(),
                    line.nameEn.toStdString()});
    tx.execute(QStringLiteral("UPDATE cashier_invoices SET lines_tallied = 1 WHERE id = ?"),
               {orderId});
}

QCoro::Task<QList<CashierInvoiceModel>> OrderLocalService::list(QString sql, Params params,
                                                                 UnreadableRows setAside) {
    co_return co_await readRowsAside<CashierInvoiceModel>(
        co_await db_->query(std::move(sql), std::move(params)), &CashierInvoiceModel::fromJson,
        setAside, "invoice_number");
}

QCoro::Task<std::optional<CashierInvoiceModel>> OrderLocalService::getById(qint64 id) {
    return docs::readById(db_, kOrdersTable, id, &CashierInvoiceModel::fromJson);
}

QCoro::Task<CashierInvoiceModel> OrderLocalService::createNewOrder(
    Json row, std::optional<SessionTotalsDelta> delta) {
    const QString deviceId = registeredDeviceId();
    auto job = [row = std::move(row), delta, deviceId](Tx& tx) {
        const auto saved =
            docs::insertWithCode(tx, kOrdersTable, row, DocumentCodePrefix::cashierInvoice, deviceId);
        Rows stored =
            tx.query(QStringLiteral("SELECT * FROM cashier_invoices WHERE id = ?"), {saved.id});
        if (stored.empty()) throw std::runtime_error("Failed to create new order");
        CashierInvoiceModel order = CashierInvoiceModel::fromJson(stored.front());
        storeOrderFigures(tx, order);
        if (delta) applySessionTotals(tx, order.sessionId, *delta);
        return order;
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<Num> OrderLocalService::getMaxOrderNumber(qint64 branchId, qint64 sessionId) {
    const Params params{branchId, sessionId};
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT MAX(CAST(invoice_number AS INTEGER)) as max_invoice_number "
                       "FROM cashier_invoices WHERE branch_id = ? AND session_id = ? "
                       "AND invoice_number GLOB '[0-9]*'"),
        params);
    if (rows.empty()) co_return Num(0);
    co_return Parse::toNumOrZero(rows.front().value("max_invoice_number", Json()));
}

QCoro::Task<bool> OrderLocalService::hasOrders(qint64 branchId, qint64 sessionId) {
    const Params params{branchId, sessionId};
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT 1 AS found FROM cashier_invoices WHERE branch_id = ? AND "
                       "session_id = ? LIMIT 1"),
        params);
    co_return !rows.empty();
}

QCoro::Task<PaginationResultModel<CashierInvoiceModel>> OrderLocalService::getOrdersPaginated(
    std::optional<qint64> branchId, std::optional<QDateTime> startDate, qint64 page, QString search,
    std::optional<QDateTime> endDate, std::optional<qint64> sessionId) {
    const QString text = search.trimmed();
    const bool byBranch = branchId && *branchId > 0;
    docs::PagedQuery query;
    query.select = QStringLiteral("*");
    query.from = kOrdersTable;
    query.orderBy = QStringLiteral("id DESC");
    query.key = QStringLiteral("id");
    query.rule = docs::PageCountRule::atLeastOne;
    auto& c = query.conditions;
    if (!text.isEmpty()) c.addSearch(orderSearchColumns(), text);
    if (byBranch) c.add(QStringLiteral("branch_id = ?"), {*branchId});
    if (sessionId) c.add(QStringLiteral("session_id = ?"), {*sessionId});
    c.addDateFrom(QStringLiteral("created_at"), startDate);
    c.addDateTo(QStringLiteral("created_at"), endDate);
    // A year of orders is 200,000 rows: a searched list without dates comes
    // from the search copy of the table (rows and order as the statements
    // above give them); dated lists read only their days through the index.
    const bool fromCopy = !text.isEmpty() && !startDate && !endDate;
    // Typed while the screen's warm-up reads the orders: it waits for it
    // rather than making the same copy on the worker.
    // The wait outlasts a screen that left meanwhile: the call holds its own
    // handle of the database and reads nothing of the service after it.
    const std::shared_ptr<Database> db = db_;
    if (fromCopy) co_await textIndexWarmedUp(db.get(), searchShape());
    std::optional<docs::PagedRows> paged = co_await fetchSearchedOrdersPage(
        db, fromCopy, likeAnywhere(text), byBranch ? branchId : std::nullopt, sessionId, page);
    if (!paged) paged = co_await docs::fetchPage(db, std::move(query), page);
    co_return co_await docs::readPage<CashierInvoiceModel>(std::move(*paged),
                                                           &CashierInvoiceModel::fromJson);
}

TextIndexShape OrderLocalService::searchShape() {
    return TextIndexShape{kOrdersTable, orderSearchColumns(), QStringLiteral("branch_id"),
                          QStringLiteral("session_id")};
}

QCoro::Task<bool> OrderLocalService::prepareSearch() {
    return prepareTextIndex(db_, searchShape());
}

QCoro::Task<QList<CashierInvoiceModel>> OrderLocalService::getOrdersBySession(qint64 sessionId) {
    return list(QStringLiteral(
                    "SELECT * FROM cashier_invoices WHERE session_id = ? ORDER BY created_at ASC"),
                {sessionId});
}

QCoro::Task<QList<CashierInvoiceModel>> OrderLocalService::getNotUploadedBySession(
    qint64 sessionId) {
    return list(QStringLiteral("SELECT * FROM cashier_invoices WHERE session_id = ? AND "
                               "(remote_id IS NULL OR remote_id = 0) ORDER BY id ASC"),
                {sessionId});
}

QCoro::Task<QList<CashierInvoiceModel>> OrderLocalService::getAllNotCreatedOnline(
    UnreadableRows setAside) {
    return list(
        QStringLiteral("SELECT * FROM cashier_invoices WHERE remote_id IS NULL OR "
                       "remote_id = 0 ORDER BY id DESC"),
        {}, std::move(setAside));
}

QCoro::Task<> OrderLocalService::updateOrderItem(CashierInvoiceModel order) {
    auto job = [order = std::move(order)](Tx& tx) {
        const ExecResult result =
            tx.update(kOrdersTable, docs::withoutId(order.toJson()), Json(order.id));
        if (result.changes == 0)
            throw std::runtime_error("No order found with id " + std::to_string(order.id));
        storeOrderFigures(tx, order);
    };
    std::optional<std::string> failed;
    try {
        co_await db_->transaction(std::move(job));
    } catch (const std::exception& e) {
        failed = e.what();
    }
    if (failed) throw std::runtime_error("Failed to update order: " + *failed);
}

QCoro::Task<> OrderLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setRemoteId(db_, kOrdersTable, kOrderRemoteId, id, remoteId);
}
