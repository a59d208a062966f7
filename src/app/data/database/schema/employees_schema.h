/*
 * Defines the employees table, with the sign-in fields and the job each employee holds.
 */
#pragma once

#include "app/data/database/base_schema.h"

class EmployeesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("employees"); }
    const SchemaColumns& columns() const override {
        /* A row written without type becomes 'cashier', and an explicit null is refused. email is
           required but not unique, so a look-up by it can match several rows. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("email"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("password"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("job_employee_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("type"), QStringLiteral("TEXT NOT NULL DEFAULT 'cashier'")},
        };
        return list;
    }
};
