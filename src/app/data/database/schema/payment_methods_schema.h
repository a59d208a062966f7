/*
 * Defines the payment_methods table; a row written without is_active counts as active, and key may
 * be null, so code that matches methods by key must allow for rows without one.
 */
#pragma once

#include "app/data/database/base_schema.h"

class PaymentMethodsSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("payment_methods"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("key"), QStringLiteral("TEXT")},
            {QStringLiteral("is_active"), QStringLiteral("INTEGER DEFAULT 1")},
        };
        return list;
    }
};
