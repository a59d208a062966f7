/*
 * Describes the sessions table, where one row holds both the start and the end figures of a
 * session.
 */
#pragma once

#include "app/data/database/base_schema.h"

class SessionSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("sessions"); }
    const SchemaColumns& columns() const override {
        /* The start columns are NOT NULL and the end columns nullable, so a row can be inserted
           before its end figures exist and updated later. AUTOINCREMENT keeps SQLite from giving a
           deleted row's id to a new one. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("code"), QStringLiteral("TEXT")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("employee_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("start_balance"), QStringLiteral("REAL NOT NULL")},
            {QStringLiteral("start_date"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("end_balance"), QStringLiteral("REAL")},
            {QStringLiteral("end_date"), QStringLiteral("TEXT")},
            {QStringLiteral("information_session"), QStringLiteral("TEXT")},
            {QStringLiteral("remote_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("is_closed_uploaded"), QStringLiteral("INTEGER DEFAULT 0")},
        };
        return list;
    }
};
