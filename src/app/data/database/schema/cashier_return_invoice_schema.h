#pragma once

#include "app/data/database/base_schema.h"

class CashierReturnInvoiceSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("cashier_invoice_returns"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("code"), QStringLiteral("TEXT")},
            {QStringLiteral("original_invoice_code"), QStringLiteral("TEXT")},
            {QStringLiteral("created_at"), QStringLiteral("TEXT")},
            {QStringLiteral("return_items"), QStringLiteral("TEXT")},
            {QStringLiteral("total_return_amount"), QStringLiteral("REAL")},
            {QStringLiteral("total_tax_amount"), QStringLiteral("REAL")},
            {QStringLiteral("creator_employee_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("session_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("remote_id"), QStringLiteral("INTEGER")},
        };
        return list;
    }
};
