#pragma once

#include "app/data/database/base_schema.h"

class PurchaseReturnInvoicesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("purchase_return_invoices"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("code"), QStringLiteral("TEXT")},
            {QStringLiteral("return_code"), QStringLiteral("TEXT")},
            {QStringLiteral("order_remote_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("original_invoice_number"), QStringLiteral("TEXT")},
            {QStringLiteral("created_at"), QStringLiteral("TEXT")},
            {QStringLiteral("return_items"), QStringLiteral("TEXT")},
            {QStringLiteral("total_return_amount"), QStringLiteral("REAL")},
            {QStringLiteral("total_tax_amount"), QStringLiteral("REAL")},
            {QStringLiteral("reason"), QStringLiteral("TEXT DEFAULT \"damaged\"")},
            {QStringLiteral("notes"), QStringLiteral("TEXT")},
            {QStringLiteral("creator_employee_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("session_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("remote_id"), QStringLiteral("INTEGER")},
        };
        return list;
    }
};
