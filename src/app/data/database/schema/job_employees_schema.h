/*
 * Defines the job_employees table of jobs named in Arabic and English; active_all is 0 for a row
 * written without it, so that flag has to be set explicitly.
 */
#pragma once

#include "app/data/database/base_schema.h"

class JobEmployeesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("job_employees"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("active_all"), QStringLiteral("INTEGER DEFAULT 0")},
        };
        return list;
    }
};
