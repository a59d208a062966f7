/*
 * Describes the sales_invoices table as a name and an ordered list of columns with their SQLite
 * definitions.
 */
#pragma once

#include "app/data/database/base_schema.h"

/* Column names here are camelCase, unlike the snake_case of the return tables: a query writes
   branchId here but branch_id on sales_return_invoices. */
class SalesInvoicesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("sales_invoices"); }
    const SchemaColumns& columns() const override {
        /* Built on the first call and kept until exit, so the returned reference stays valid.
           SQLite fills id by itself and countOfReturns starts at 0 when left out; every other NOT
           NULL column has no default, so an insert must give it a value, invoiceNotes included. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("code"), QStringLiteral("TEXT")},
            {QStringLiteral("employeeId"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("branchId"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("invoiceId"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("invoiceNumber"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("invoiceType"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("customer"), QStringLiteral("TEXT")},
            {QStringLiteral("branch"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("creationDate"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("dueDate"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("items"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("paymentMethod"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("paidAmount"), QStringLiteral("REAL NOT NULL")},
            {QStringLiteral("customerAmountDue"), QStringLiteral("REAL NOT NULL")},
            {QStringLiteral("invoiceNotes"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("remoteId"), QStringLiteral("INTEGER")},
            {QStringLiteral("countOfReturns"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        };
        return list;
    }
};
