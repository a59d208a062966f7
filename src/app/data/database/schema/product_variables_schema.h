/*
 * Defines the product_variables table, which holds the stock, prices and tax settings of a
 * product's variable in a branch. Each row carries its own branch_id, so stock and prices can
 * differ from branch to branch.
 */
#pragma once

#include "app/data/database/base_schema.h"

class ProductVariablesSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("product_variables"); }
    const SchemaColumns& columns() const override {
        /* The tax defaults differ from those of products: a row written here without them is
           taxable at 15.0, while a product row is not taxable and has 0.0. Copy the values across
           explicitly when both should agree. stock_quantity is REAL, so it can hold part of a
           unit, such as 0.5. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("product_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("expiry_date"), QStringLiteral("TEXT")},
            {QStringLiteral("stock_quantity"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("min_sale_price"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("purchase_price"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("is_taxable"), QStringLiteral("INTEGER DEFAULT 1")},
            {QStringLiteral("tax_inclusive"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("is_tobacco_taxable"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("tax"), QStringLiteral("REAL DEFAULT 15.0")},
            {QStringLiteral("tobacco_tax"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("min_price_details"), QStringLiteral("TEXT")},
            {QStringLiteral("price_details"), QStringLiteral("TEXT")},
        };
        return list;
    }
};
