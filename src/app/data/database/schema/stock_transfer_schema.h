/*
 * Describes the stock_transfers table, which holds the head of a transfer; its columns carry no
 * item lines.
 */
#pragma once

#include "app/data/database/base_schema.h"

class StockTransferSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("stock_transfers"); }
    const SchemaColumns& columns() const override {
        /* An insert that leaves out status gets draft, but an explicit NULL is refused. Both
           branches, the employee and the date must be given, while remote_id may stay NULL and
           is_submitted_uploaded starts at 0. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("code"), QStringLiteral("TEXT")},
            {QStringLiteral("from_branch_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("to_branch_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("employee_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("transfer_date"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("notes"), QStringLiteral("TEXT")},
            {QStringLiteral("status"), QStringLiteral("TEXT NOT NULL DEFAULT \"draft\"")},
            {QStringLiteral("remote_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("is_submitted_uploaded"), QStringLiteral("INTEGER DEFAULT 0")},
        };
        return list;
    }
};
