/*
 * Defines the branch_employees table, which pairs a branch id with an employee id; only the row id
 * is unique, so the same pair can be stored twice.
 */
#pragma once

#include "app/data/database/base_schema.h"

class BranchEmployeesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("branch_employees"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("employee_id"), QStringLiteral("INTEGER NOT NULL")},
        };
        return list;
    }
};
