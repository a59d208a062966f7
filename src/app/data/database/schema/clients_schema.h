/*
 * Defines the clients table, whose rows are told apart by phone rather than by id.
 */
#pragma once

#include "app/data/database/base_schema.h"

class ClientsSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("clients"); }
    const SchemaColumns& columns() const override {
        /* A second row with a phone already stored conflicts even when its id differs, while id is
           a plain column that can be null or repeated, so it cannot serve as an upsert's conflict
           target. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER")},
            {QStringLiteral("name"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("phone"), QStringLiteral("TEXT PRIMARY KEY")},
            {QStringLiteral("address"), QStringLiteral("TEXT")},
            {QStringLiteral("tax_number"), QStringLiteral("TEXT")},
            {QStringLiteral("commercial_number"), QStringLiteral("TEXT")},
            {QStringLiteral("active"), QStringLiteral("INTEGER DEFAULT 1")},
            {QStringLiteral("type"), QStringLiteral("TEXT DEFAULT 'individual'")},
        };
        return list;
    }
};
