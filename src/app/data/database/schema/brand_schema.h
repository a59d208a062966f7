/*
 * Defines the brands table, where both the Arabic and the English name must be given, because
 * neither has a default and a null in either is refused.
 */
#pragma once

#include "app/data/database/base_schema.h"

class BrandSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("brands"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
        };
        return list;
    }
};
