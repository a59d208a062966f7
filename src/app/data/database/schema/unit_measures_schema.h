/*
 * Describes the unit_measures table as a name and an ordered column list.
 */
#pragma once

#include "app/data/database/base_schema.h"

class UnitMeasuresSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("unit_measures"); }
    const SchemaColumns& columns() const override {
        /* Both names are required, so a unit known in one language alone cannot be inserted with
           the other left NULL. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
        };
        return list;
    }
};
