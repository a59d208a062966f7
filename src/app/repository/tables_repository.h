#pragma once

#include <QCoroTask>
#include <memory>

class LocalEventNotifier;
class TableOrdersLocalService;

// Closes a restaurant table's order when its sale is stored and tells the
// waiter devices.
class TablesRepository {
public:
    TablesRepository(std::shared_ptr<TableOrdersLocalService> tableOrders,
                     std::shared_ptr<LocalEventNotifier> events);

    // Fails as the table orders do ("No active order for table <id>"); no
    // event is raised then.
    QCoro::Task<> markTablePaid(qint64 tableId);

private:
    std::shared_ptr<TableOrdersLocalService> tableOrders_;
    std::shared_ptr<LocalEventNotifier> events_;
};
