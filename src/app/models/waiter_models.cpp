/*
 * Converts a table's order state and the open session between JSON and the waiter models. The
 * table itself is a nested object handled by TablesModel.
 */
#include "app/models/waiter_models.h"

#include "app/models/json_fields.h"

WaiterTableModel WaiterTableModel::fromJson(const Json& map) {
    WaiterTableModel t;
    t.table = TablesModel::fromJson(Field::object(map, "table"));
    t.status = TableOrderStatus::fromValue(Field::textOr(map, "status", {}));
    // orderId stays unset when no number is read, so a missing order differs from an order with id
    // 0.
    if (auto id = Field::optNumber(map, "order_id")) t.orderId = id->toInt();
    t.total = Field::numberOr(map, "total", 0);
    return t;
}

Json WaiterTableModel::toJson() const {
    return Json{{"table", table.toJson()},
                {"status", status.value()},
                {"order_id", optionalJson(orderId)},
                {"total", total}};
}

WaiterSessionModel WaiterSessionModel::fromJson(const Json& map) {
    // Fills the members by position, so this order must follow their declaration.
    return {Field::number(map, "session_id").toInt(), Field::number(map, "branch_id").toInt(),
            Field::textOr(map, "status", QStringLiteral("open"))};
}

Json WaiterSessionModel::toJson() const {
    return Json{{"session_id", sessionId}, {"branch_id", branchId}, {"status", status}};
}
