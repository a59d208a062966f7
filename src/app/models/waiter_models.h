#pragma once

#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/tables_model.h"
#include "helper/json.h"
#include "helper/num.h"

// A restaurant table with the state of its active order, as the main device
// reports it to waiter devices.
class WaiterTableModel {
public:
    TablesModel table{};
    // empty when the table has no active order.
    TableOrderStatus status = TableOrderStatus::empty;
    std::optional<qint64> orderId{};
    Num total{};

    static WaiterTableModel fromJson(const Json& map);
    Json toJson() const;

    bool operator==(const WaiterTableModel&) const = default;
};

// The main device's open sales session as waiter devices see it.
class WaiterSessionModel {
public:
    qint64 sessionId = 0;
    qint64 branchId = 0;
    QString status = QStringLiteral("open");

    static WaiterSessionModel fromJson(const Json& map);
    Json toJson() const;

    bool operator==(const WaiterSessionModel&) const = default;
};
