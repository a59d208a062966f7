#pragma once

#include <QList>
#include <QString>

#include "app/data/database/database.h"
#include "app/models/cashier_invoice_model.h"
#include "support/test_helpers.h"

namespace test {

// The line tallies stored beside order `orderId`, in their places' order, as
// its own record's would be listed; whether the order is marked as tallied
// is left to the caller.
inline QList<CashierOrderTally> storedOrderTallies(Database& db, qint64 orderId) {
    QList<CashierOrderTally> out;
    for (const Json& row : test::await(
             db.query(QStringLiteral("SELECT product_id, quantity, name_ar, name_en FROM "
                                     "cashier_invoice_tallies WHERE order_id = ? ORDER BY place"),
                      {orderId})))
        out.append({row["product_id"].get<qint64>(), row["quantity"].get<qint64>(),
                    row["name_ar"].get<QString>(), row["name_en"].get<QString>()});
    return out;
}

}  // namespace test
