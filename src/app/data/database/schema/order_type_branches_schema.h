/*
 * Defines the order_type_branches table, which links an order type to a branch; a type used in
 * three branches takes three rows, each with its own id.
 */
#pragma once

#include "app/data/database/base_schema.h"

class OrderTypeBranchesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("order_type_branches"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("order_type_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER NOT NULL")},
        };
        return list;
    }
};
