/*
 * Describes the settings table as a name and an ordered column list.
 */
#pragma once

#include "app/data/database/base_schema.h"

class SettingsSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("settings"); }
    const SchemaColumns& columns() const override {
        /* Besides id, only expire_date may be NULL. The other eight columns are NOT NULL without a
           default, so an insert must bring them all at once. An id given by the insert is kept;
           SQLite picks one if it is left out. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("subdomain"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("number_of_branches"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("number_of_devices"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("type"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("currency"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("status"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("expire_date"), QStringLiteral("TEXT")},
            {QStringLiteral("product_type"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("system_type"), QStringLiteral("TEXT NOT NULL")},
        };
        return list;
    }
};
