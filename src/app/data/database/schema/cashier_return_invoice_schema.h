/*
 * Defines the cashier_invoice_returns table by handing its one column of its own,
 * original_invoice_code, to the shared returnDocumentColumns, so a change there reaches this table
 * too.
 */
#pragma once

#include "app/data/database/base_schema.h"
#include "app/data/database/schema/return_document_columns.h"

class CashierReturnInvoiceSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("cashier_invoice_returns"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list = returnDocumentColumns({
            {QStringLiteral("original_invoice_code"), QStringLiteral("TEXT")},
        });
        return list;
    }
};
