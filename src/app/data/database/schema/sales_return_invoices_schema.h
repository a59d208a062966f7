/*
 * Describes the sales_return_invoices table through the shared return-document layout, adding
 * three reference columns.
 */
#pragma once

#include "app/data/database/base_schema.h"
#include "app/data/database/schema/return_document_columns.h"

class SalesReturnInvoicesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("sales_return_invoices"); }
    const SchemaColumns& columns() const override {
        /* No details are passed, so creator_employee_id comes straight after total_tax_amount: 2 +
           3 + 4 + 0 + 4 gives 13 columns. */
        static const SchemaColumns list = returnDocumentColumns({
            {QStringLiteral("return_code"), QStringLiteral("TEXT")},
            {QStringLiteral("invoice_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("original_invoice_number"), QStringLiteral("TEXT")},
        });
        return list;
    }
};
