/*
 * Describes the purchase_return_invoices table by handing the shared return-document layout three
 * reference columns and two details columns.
 */
#pragma once

#include "app/data/database/base_schema.h"
#include "app/data/database/schema/return_document_columns.h"

class PurchaseReturnInvoicesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("purchase_return_invoices"); }
    const SchemaColumns& columns() const override {
        /* The reference columns land between code and created_at, and reason and notes follow
           total_tax_amount: 2 + 3 + 4 + 2 + 4 gives 15 columns. */
        static const SchemaColumns list = returnDocumentColumns(
            {
                {QStringLiteral("return_code"), QStringLiteral("TEXT")},
                {QStringLiteral("order_remote_id"), QStringLiteral("INTEGER")},
                {QStringLiteral("original_invoice_number"), QStringLiteral("TEXT")},
            },
            {
                {QStringLiteral("reason"), QStringLiteral("TEXT DEFAULT \"damaged\"")},
                {QStringLiteral("notes"), QStringLiteral("TEXT")},
            });
        return list;
    }
};
