#pragma once

#include "app/data/database/base_schema.h"

// What each saved order sold, line by line, for the dashboard's best sellers:
// the line's product, quantity and names, kept beside the order (an order's
// row holds its whole lines as text, which a month of reads took seconds to
// walk). Stays on the device; its order's `lines_tallied` says whether the
// rows are the order's current lines.
class CashierInvoiceTalliesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("cashier_invoice_tallies"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("order_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("place"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("product_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("quantity"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
        };
        return list;
    }
    // Kept in the order of its key: a period's orders read their lines in
    // one walk, without a look-up per line.
    QString createTable() const override {
        return createTableWith(tableConstraint()).trimmed() + QStringLiteral(" WITHOUT ROWID");
    }

protected:
    QString tableConstraint() const override {
        return QStringLiteral("PRIMARY KEY (order_id, place)");
    }
};
