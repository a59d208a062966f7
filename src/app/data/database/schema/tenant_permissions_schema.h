/*
 * Describes the tenant_permissions table as a name and an ordered column list.
 */
#pragma once

#include "app/data/database/base_schema.h"

class TenantPermissionsSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("tenant_permissions"); }
    const SchemaColumns& columns() const override {
        /* The id is TEXT, so SQLite makes no number for it as it does for an INTEGER PRIMARY KEY:
           the insert supplies it. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("TEXT PRIMARY KEY")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("key"), QStringLiteral("TEXT NOT NULL")},
        };
        return list;
    }
};
