/*
 * Defines the expense_invoice_items table, one row per line of an expense invoice.
 */
#pragma once

#include "app/data/database/base_schema.h"

class ExpenseInvoiceItemsSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("expense_invoice_items"); }
    const SchemaColumns& columns() const override {
        /* id is numbered by SQLite, while local_id and invoice_local_id must come from the writer.
           No foreign key is declared, so deleting an invoice does not remove its lines by itself. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("invoice_local_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("local_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("name"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("expense_type"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("quantity"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("unit_price"), QStringLiteral("REAL NOT NULL")},
        };
        return list;
    }
};
