#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/table_order_model.h"
#include "app/models/waiter_models.h"
#include "app/services/local/local_service_helpers.h"

class Database;
class TablesLocalService;

// What a waiter sends for a table.
struct TableOrderDraft {
    qint64 branchId = 0;
    QList<CashierCartItem> items{};
    qint64 sessionId = 0;
    qint64 tableId = 0;
    qint64 waiterEmployeeId = 0;
};

// The waiters' orders of the restaurant tables. A table has at most one
// active (unpaid) order; paid orders stay as history. Refused changes fail
// with StateError.
class TableOrdersLocalService {
public:
    TableOrdersLocalService(std::shared_ptr<Database> database,
                            std::shared_ptr<TablesLocalService> tables);

    // Makes the table's open order or replaces its items, total and waiter.
    QCoro::Task<TableOrderModel> upsertDraft(TableOrderDraft draft);
    QCoro::Task<std::optional<TableOrderModel>> getActiveByTableId(qint64 tableId);
    // Any status from any status.
    QCoro::Task<TableOrderModel> updateStatus(qint64 orderId, TableOrderStatus status);
    QCoro::Task<TableOrderModel> markPaid(qint64 tableId);
    QCoro::Task<TableOrderModel> sendToKitchen(qint64 tableId);
    // Orders sent to the kitchen, being prepared or ready, oldest change first.
    QCoro::Task<QList<TableOrderModel>> getKitchenOrdersByBranch(qint64 branchId);
    // Their rows as stored, for a reader that reads them elsewhere.
    QCoro::Task<Rows> getKitchenOrderRowsByBranch(qint64 branchId);
    // One entry per active table of the branch.
    QCoro::Task<QList<WaiterTableModel>> getWaiterTablesForBranch(qint64 branchId);

private:
    std::shared_ptr<Database> db_;
    std::shared_ptr<TablesLocalService> tables_;
};
