/*
 * Runs the orders of restaurant tables, from the waiter's draft through the kitchen to payment.
 * Changes addressed by table first find the active order, meaning the latest one not paid, and
 * then write it in the same transaction; updateStatus goes by order id instead. Status changes all
 * pass through setStatus, which also renews updated_at. That timestamp decides both which order
 * counts as active and the sequence the kitchen sees. The waiter overview combines the tables
 * service with the active order of each table.
 */
#include "app/services/local/table_orders_local_service.h"

#include "app/data/database/database.h"
#include "app/services/local/tables_local_service.h"
#include "helper/clock.h"

namespace {

const QString kTableOrdersTable = QStringLiteral("table_orders");
// Paid orders stay in the table, so the status filter is what separates history from the current
// order.
const QString kActiveSql = QStringLiteral(
    "SELECT * FROM table_orders WHERE table_id = ? AND status != ? "
    "ORDER BY updated_at DESC LIMIT 1");
const QString kByIdSql = QStringLiteral("SELECT * FROM table_orders WHERE id = ? LIMIT 1");
// Sorting by updated_at means a status change moves an order to the end. If A is sent at 12:00 and
// B at 12:05, and A becomes preparing at 12:06, B is listed first. The three status placeholders
// are filled by getKitchenOrderRowsByBranch.
const QString kKitchenSql = QStringLiteral(
    "SELECT * FROM table_orders WHERE branch_id = ? AND status IN (?, ?, ?) "
    "ORDER BY updated_at ASC");

// Each change below looks up the order and writes it inside one transaction,
// so no other request can slip between the two (two waiters on one table
// would otherwise both open an order).

std::optional<TableOrderModel> activeOrder(Tx& tx, qint64 tableId) {
    const Rows rows =
        tx.query(kActiveSql, {tableId, TableOrderStatus(TableOrderStatus::paid).value()});
    if (rows.empty()) return std::nullopt;
    TableOrderModel order = TableOrderModel::fromDb(rows.front());
    // The query compares the stored text, this line the status as fromDb read it; an order must
    // pass both to count as active.
    if (order.status == TableOrderStatus::paid) return std::nullopt;
    return order;
}

TableOrderModel activeOrderOrFail(Tx& tx, qint64 tableId) {
    std::optional<TableOrderModel> order = activeOrder(tx, tableId);
    if (!order) throw StateError(QStringLiteral("No active order for table %1").arg(tableId));
    return std::move(*order);
}

// Reads the order afresh by id, then writes the full row back, so it must run inside the caller's
// transaction or a change made in between would be overwritten. It does not check which status the
// order had before.
TableOrderModel setStatus(Tx& tx, qint64 orderId, TableOrderStatus status, const QDateTime& now) {
    const Rows rows = tx.query(kByIdSql, {orderId});
    if (rows.empty()) throw StateError(QStringLiteral("Order %1 not found").arg(orderId));
    TableOrderModel order = TableOrderModel::fromDb(rows.front());
    order.status = status;
    order.updatedAt = now;
    tx.update(kTableOrdersTable, order.toDbJson(), orderId);
    return order;
}

}  // namespace

TableOrdersLocalService::TableOrdersLocalService(std::shared_ptr<Database> database,
                                                 std::shared_ptr<TablesLocalService> tables)
    : db_(std::move(database)), tables_(std::move(tables)) {}

QCoro::Task<TableOrderModel> TableOrdersLocalService::upsertDraft(TableOrderDraft draft) {
    const QDateTime now = Clock::now();
    // Computed here from the lines the main device priced, never taken from
    // the peer.
    const Num total(TableOrderModel::linesTotal(draft.items));

    auto job = [draft = std::move(draft), total, now](Tx& tx) {
        std::optional<TableOrderModel> active = activeOrder(tx, draft.tableId);
        if (!active) {
            TableOrderModel order;
            order.tableId = draft.tableId;
            order.sessionId = draft.sessionId;
            order.branchId = draft.branchId;
            order.waiterEmployeeId = draft.waiterEmployeeId;
            order.items = draft.items;
            order.status = TableOrderStatus::open;
            order.total = total;
            order.createdAt = now;
            order.updatedAt = now;
            // The id exists only after the insert, so it is filled in here for the returned order.
            order.id = tx.insert(kTableOrdersTable, order.toDbJson()).lastInsertId;
            return order;
        }
        // Once sent to the kitchen an order is closed to drafts: the next upsertDraft for that
        // table throws here and leaves the row as it was, until the order is paid or set back to
        // open.
        if (active->status != TableOrderStatus::open)
            throw StateError(QStringLiteral("Order cannot be modified in status ") +
                             active->status.value());
        // The session, branch and creation time stay those of the first draft; only the fields set
        // here follow the new one.
        active->items = draft.items;
        active->total = total;
        active->waiterEmployeeId = draft.waiterEmployeeId;
        active->status = TableOrderStatus::open;
        active->updatedAt = now;
        tx.update(kTableOrdersTable, active->toDbJson(), active->id);
        return std::move(*active);
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<std::optional<TableOrderModel>> TableOrdersLocalService::getActiveByTableId(
    qint64 tableId) {
    auto job = [tableId](Tx& tx) { return activeOrder(tx, tableId); };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<TableOrderModel> TableOrdersLocalService::updateStatus(qint64 orderId,
                                                                   TableOrderStatus status) {
    auto job = [orderId, status, now = Clock::now()](Tx& tx) {
        return setStatus(tx, orderId, status, now);
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<TableOrderModel> TableOrdersLocalService::markPaid(qint64 tableId) {
    auto job = [tableId, now = Clock::now()](Tx& tx) {
        // Any unpaid status can be paid. Afterwards the table has no active order, so a second
        // call throws and the next upsertDraft inserts a new order.
        const TableOrderModel order = activeOrderOrFail(tx, tableId);
        return setStatus(tx, order.id, TableOrderStatus::paid, now);
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<TableOrderModel> TableOrdersLocalService::sendToKitchen(qint64 tableId) {
    auto job = [tableId, now = Clock::now()](Tx& tx) {
        const TableOrderModel order = activeOrderOrFail(tx, tableId);
        // Thrown before any write, so an empty order stays as it was and can still be filled.
        if (order.items.isEmpty()) throw StateError(QStringLiteral("Order has no items"));
        return setStatus(tx, order.id, TableOrderStatus::sentToKitchen, now);
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<QList<TableOrderModel>> TableOrdersLocalService::getKitchenOrdersByBranch(
    qint64 branchId) {
    const Rows rows = co_await getKitchenOrderRowsByBranch(branchId);
    co_return readRows<TableOrderModel>(rows, TableOrderModel::fromDb);
}

QCoro::Task<Rows> TableOrdersLocalService::getKitchenOrderRowsByBranch(qint64 branchId) {
    // The branch goes first and the statuses after it, matching the placeholders of kKitchenSql.
    // Another status in this loop needs another placeholder there.
    Params params{branchId};
    for (auto s :
         {TableOrderStatus::sentToKitchen, TableOrderStatus::preparing, TableOrderStatus::ready})
        params.push_back(TableOrderStatus(s).value());
    co_return co_await db_->query(kKitchenSql, std::move(params));
}

QCoro::Task<QList<WaiterTableModel>> TableOrdersLocalService::getWaiterTablesForBranch(
    qint64 branchId) {
    const QList<TablesModel> tables = co_await tables_->getByBranchId(branchId);
    QList<WaiterTableModel> out;
    for (const TablesModel& table : tables) {
        WaiterTableModel entry;
        entry.table = table;
        // Each table's order is read in its own run, so 12 tables take 13 reads and the entries
        // may reflect slightly different moments.
        if (std::optional<TableOrderModel> order = co_await getActiveByTableId(table.id)) {
            entry.status = order->status;
            entry.orderId = order->id;
            entry.total = order->total;
        } else {
            // A table without an active order still gets an entry, with its orderId left at the
            // default.
            entry.status = TableOrderStatus::empty;
            entry.total = Num(0);
        }
        out.append(std::move(entry));
    }
    co_return out;
}
