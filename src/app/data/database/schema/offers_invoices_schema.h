/*
 * Defines the offers_invoices table, which keeps a whole offer in one row, its lines included, as
 * text in the items column.
 */
#pragma once

#include "app/data/database/base_schema.h"

class OffersInvoicesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("offers_invoices"); }
    const SchemaColumns& columns() const override {
        /* Most names here are camelCase but remote_id is not, and purchase_invoices spells its own
           remoteId, so a query cannot be copied between the two unchanged. The amounts are stored
           as given: a row written without them reads 0.0 whatever its items hold, so a change of
           the items must write the totals too. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("code"), QStringLiteral("TEXT")},
            {QStringLiteral("invoiceNumber"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("branch"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("customer"), QStringLiteral("TEXT")},
            {QStringLiteral("releaseDate"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("expiryDate"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("invoiceNotes"), QStringLiteral("TEXT")},
            {QStringLiteral("totalAmount"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("totalDiscount"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("finalAmount"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("totalTaxAmount"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("delegate"), QStringLiteral("TEXT")},
            {QStringLiteral("remote_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("createdAt"), QStringLiteral("TEXT")},
            {QStringLiteral("paymentMethod"), QStringLiteral("TEXT")},
            {QStringLiteral("items"), QStringLiteral("TEXT")},
        };
        return list;
    }
};
