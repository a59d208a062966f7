/*
 * Describes the tenant_permission_job_employees table, which pairs a permission with a job
 * employee.
 */
#pragma once

#include "app/data/database/base_schema.h"

class TenantPermissionJobEmployeesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("tenant_permission_job_employees"); }
    const SchemaColumns& columns() const override {
        /* tenant_permission_id is TEXT because tenant_permissions.id is TEXT; the two types have
           to change together. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("tenant_permission_id"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("job_employee_id"), QStringLiteral("INTEGER NOT NULL")},
        };
        return list;
    }
};
