/*
 * Describes the table_orders table, which keeps an order's items in one TEXT column of the order's
 * own row.
 */
#pragma once

#include "app/data/database/base_schema.h"

class TableOrdersSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("table_orders"); }
    const SchemaColumns& columns() const override {
        /* Only total has a default, 0. Neither timestamp is filled in by SQLite, so the writer
           sets created_at and updated_at on insert and must renew updated_at itself on a later
           change. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("table_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("session_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("waiter_employee_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("items"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("status"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("total"), QStringLiteral("REAL NOT NULL DEFAULT 0")},
            {QStringLiteral("created_at"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("updated_at"), QStringLiteral("TEXT NOT NULL")},
        };
        return list;
    }
};
