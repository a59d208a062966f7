#pragma once

#include "app/data/database/base_schema.h"

class CashierInvoicesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("cashier_invoices"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("code"), QStringLiteral("TEXT")},
            {QStringLiteral("invoice_number"), QStringLiteral("TEXT")},
            {QStringLiteral("open_at"), QStringLiteral("TEXT")},
            {QStringLiteral("created_at"), QStringLiteral("TEXT")},
            {QStringLiteral("client"), QStringLiteral("TEXT")},
            {QStringLiteral("employee"), QStringLiteral("TEXT")},
            {QStringLiteral("order_type"), QStringLiteral("TEXT")},
            {QStringLiteral("discount_type"), QStringLiteral("TEXT")},
            {QStringLiteral("discount_value"), QStringLiteral("REAL")},
            {QStringLiteral("selected_price_type_key"), QStringLiteral("TEXT")},
            {QStringLiteral("payment_methods"), QStringLiteral("TEXT")},
            {QStringLiteral("items"), QStringLiteral("TEXT")},
            {QStringLiteral("creator_employee_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("session_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("remote_id"), QStringLiteral("INTEGER")},
            // What the order charged and applied of each payment kind, for
            // the dashboard; null where they were never worked out (a row
            // whose lines or payments do not read).
            {QStringLiteral("charged_amount"), QStringLiteral("REAL")},
            {QStringLiteral("applied_cash"), QStringLiteral("REAL")},
            {QStringLiteral("applied_card"), QStringLiteral("REAL")},
            {QStringLiteral("applied_bank_transfer"), QStringLiteral("REAL")},
            {QStringLiteral("applied_e_wallet"), QStringLiteral("REAL")},
            // 1 when cashier_invoice_tallies holds this order's lines as
            // they stand; null when they were never stored, or were dropped
            // by a change of the lines.
            {QStringLiteral("lines_tallied"), QStringLiteral("INTEGER")},
        };
        return list;
    }
};
