#pragma once

#include <QString>

// Tells the devices on the local network that a table or its order changed.
// The local server's event bus takes this place in the registry once it runs.
class LocalEventNotifier {
public:
    virtual ~LocalEventNotifier() = default;
    // "order.updated" with order_id, table_id and status.
    virtual void notifyOrderUpdated(qint64 orderId, qint64 tableId, QString status) = 0;
    // "table.updated" with table_id and branch_id.
    virtual void notifyTableUpdated(qint64 tableId, qint64 branchId) = 0;
};

// Until the local server runs nobody listens, so events are dropped.
class DroppingLocalEventNotifier : public LocalEventNotifier {
public:
    void notifyOrderUpdated(qint64, qint64, QString) override {}
    void notifyTableUpdated(qint64, qint64) override {}
};
