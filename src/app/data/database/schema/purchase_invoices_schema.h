/*
 * Defines the purchase_invoices table, which keeps a purchase in one row, with its items and
 * attachments held as text columns.
 */
#pragma once

#include "app/data/database/base_schema.h"

class PurchaseInvoicesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("purchase_invoices"); }
    const SchemaColumns& columns() const override {
        /* Left out of an insert, paymentDueDate and productDeliveryDate read "-" rather than null,
           so code that parses or compares them as dates must handle that text first. remoteId
           likewise reads 0 when left out, unlike expense_invoices, where it is null, so an IS NULL
           test does not find such rows here. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("code"), QStringLiteral("TEXT")},
            {QStringLiteral("creationDate"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("supplierInvoiceNumber"), QStringLiteral("TEXT")},
            {QStringLiteral("supplier"), QStringLiteral("TEXT")},
            {QStringLiteral("branch"), QStringLiteral("TEXT")},
            {QStringLiteral("invoiceNotes"), QStringLiteral("TEXT")},
            {QStringLiteral("attachments"), QStringLiteral("TEXT")},
            {QStringLiteral("paidAmount"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("supplierAmountDue"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("paymentDueDate"), QStringLiteral("TEXT DEFAULT \"-\"")},
            {QStringLiteral("productDeliveryDate"), QStringLiteral("TEXT DEFAULT \"-\"")},
            {QStringLiteral("totalAmount"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("items"), QStringLiteral("TEXT")},
            {QStringLiteral("remoteId"), QStringLiteral("INTEGER DEFAULT 0")},
        };
        return list;
    }
};
