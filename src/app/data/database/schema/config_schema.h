/*
 * Defines the config table, which holds the device's identity, the logged-in user's id and local
 * settings as columns of one row.
 */
#pragma once

#include "app/data/database/base_schema.h"

class ConfigSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("config"); }
    const SchemaColumns& columns() const override {
        /* No key is declared, so the table itself does not stop a second row. The '{}' defaults
           let a row written without settings still read as an empty JSON object. */
        static const SchemaColumns list{
            {QStringLiteral("device_token"), QStringLiteral("TEXT")},
            {QStringLiteral("device_id"), QStringLiteral("TEXT")},
            {QStringLiteral("subdomain"), QStringLiteral("TEXT")},
            {QStringLiteral("activity_code"), QStringLiteral("TEXT DEFAULT ''")},
            {QStringLiteral("last_date_time_updated"), QStringLiteral("TEXT")},
            {QStringLiteral("user_logged_in_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("local_setting"), QStringLiteral("TEXT DEFAULT '{}'")},
            {QStringLiteral("local_connection"), QStringLiteral("TEXT DEFAULT '{}'")},
            {QStringLiteral("device_status"), QStringLiteral("TEXT DEFAULT ''")},
        };
        return list;
    }
};
