/*
 * Defines the tenant_price_types table, whose name differs from the class's; key is required, and
 * nothing declared here keeps is_default to a single row, so writers must clear the old default
 * themselves.
 */
#pragma once

#include "app/data/database/base_schema.h"

class PriceTypesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("tenant_price_types"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("key"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("is_default"), QStringLiteral("INTEGER DEFAULT 0")},
        };
        return list;
    }
};
