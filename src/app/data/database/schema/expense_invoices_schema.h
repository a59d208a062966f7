/*
 * Defines the expense_invoices table, the heads of expense invoices, with their lines kept apart
 * in expense_invoice_items.
 */
#pragma once

#include "app/data/database/base_schema.h"

class ExpenseInvoicesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("expense_invoices"); }
    const SchemaColumns& columns() const override {
        /* code is unique, so saving the same code twice conflicts instead of adding a second
           invoice. AUTOINCREMENT keeps the id of a deleted row from being given out again.
           remoteId and sync_error have no default and stay null until something writes them. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("code"), QStringLiteral("TEXT NOT NULL UNIQUE")},
            {QStringLiteral("device_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("branch"), QStringLiteral("TEXT")},
            {QStringLiteral("payee"), QStringLiteral("TEXT")},
            {QStringLiteral("expense_date"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("total_price"), QStringLiteral("REAL NOT NULL")},
            {QStringLiteral("employee"), QStringLiteral("TEXT")},
            {QStringLiteral("receipt_file"), QStringLiteral("TEXT")},
            {QStringLiteral("notes"), QStringLiteral("TEXT")},
            {QStringLiteral("remoteId"), QStringLiteral("INTEGER")},
            {QStringLiteral("sync_error"), QStringLiteral("TEXT")},
        };
        return list;
    }
};
