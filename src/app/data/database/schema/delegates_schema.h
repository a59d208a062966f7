/*
 * Defines the delegates table, in which only the name is required.
 */
#pragma once

#include "app/data/database/base_schema.h"

class DelegatesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("delegates"); }
    const SchemaColumns& columns() const override {
        /* A row written without commission_rate reads 0.0, but an explicit null is stored as null,
           since the default fills only a column left out of the insert. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("phone"), QStringLiteral("TEXT")},
            {QStringLiteral("gmail"), QStringLiteral("TEXT")},
            {QStringLiteral("identity_number"), QStringLiteral("TEXT")},
            {QStringLiteral("commission_rate"), QStringLiteral("REAL DEFAULT 0.0")},
        };
        return list;
    }
};
