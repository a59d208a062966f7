/*
 * Describes the tables table as a name and an ordered column list.
 */
#pragma once

#include "app/data/database/base_schema.h"

class TablesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("tables"); }
    const SchemaColumns& columns() const override {
        /* A row inserted without is_active counts as 1, and one without capacity as 0. Neither
           column is NOT NULL, so an explicit NULL is stored as NULL. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("is_active"), QStringLiteral("INTEGER DEFAULT 1")},
            {QStringLiteral("capacity"), QStringLiteral("INTEGER DEFAULT 0")},
        };
        return list;
    }
};
