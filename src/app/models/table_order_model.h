#pragma once

#include <QDateTime>
#include <QList>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/cashier_cart_model.h"
#include "helper/json.h"
#include "helper/num.h"

// The running order of one restaurant table: a row of table_orders on the
// main device, and the body that travels between LAN peers.
class TableOrderModel {
public:
    // 0 until inserted.
    qint64 id = 0;
    qint64 tableId = 0;
    qint64 sessionId = 0;
    qint64 branchId = 0;
    qint64 waiterEmployeeId = 0;
    QList<CashierCartItem> items;
    TableOrderStatus status = TableOrderStatus::empty;
    // The sum of the lines' totals as each line shows it, in cents (see
    // linesTotal); rows stored before kept the unrounded sum, and still read.
    Num total;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Strict row reader; "items" is JSON text.
    static TableOrderModel fromDb(const Json& row);
    // The row form: "id" only once inserted, so an insert lets the database
    // choose it; "items" as JSON text.
    Json toDbJson() const;

    // Tolerant LAN reader: "items" as text or array, ids cut to integers,
    // missing dates read as now.
    static TableOrderModel fromJson(const Json& map);
    // The LAN form: "id" always, "items" as an array.
    Json toJson() const;

    // Table, session, branch and creation time are always kept.
    struct Changes {
        std::optional<qint64> id{};
        std::optional<QList<CashierCartItem>> items{};
        std::optional<TableOrderStatus> status{};
        std::optional<Num> total{};
        std::optional<QDateTime> updatedAt{};
        std::optional<qint64> waiterEmployeeId{};
    };
    TableOrderModel copyWith(const Changes& c) const;

    // What an order of these lines comes to: each line's total rounded to
    // the cent once, as its row shows it, and the sum of those cents, so the
    // figure under the lines is the sum a person adds up from them. A line
    // without a price for its key adds nothing.
    static double linesTotal(const QList<CashierCartItem>& items);

private:
    Json itemsJson() const;
};
