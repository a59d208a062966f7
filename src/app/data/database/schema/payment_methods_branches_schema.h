/*
 * Defines the payment_methods_branches table, which links a payment method to a branch by id; no
 * foreign key is declared, so a link can outlast the method it names.
 */
#pragma once

#include "app/data/database/base_schema.h"

class PaymentMethodsBranchesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("payment_methods_branches"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("payment_method_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER NOT NULL")},
        };
        return list;
    }
};
