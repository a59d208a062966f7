/*
 * Marks a table's order as paid, then announces first the order and then the table, using the
 * order that the payment returned.
 */
#include "app/repository/tables_repository.h"

#include "app/models/table_order_model.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local_server/local_event_notifier.h"

TablesRepository::TablesRepository(std::shared_ptr<TableOrdersLocalService> tableOrders,
                                   std::shared_ptr<LocalEventNotifier> events)
    : tableOrders_(std::move(tableOrders)), events_(std::move(events)) {}

QCoro::Task<> TablesRepository::markTablePaid(qint64 tableId) {
    const TableOrderModel order = co_await tableOrders_->markPaid(tableId);
    events_->notifyOrderUpdated(order.id, tableId, order.status.value());
    // The branch is read from the order, since the caller passes only the table.
    events_->notifyTableUpdated(tableId, order.branchId);
}
