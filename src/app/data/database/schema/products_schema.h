/*
 * Defines the products table: names, codes, category, unit and brand, together with the flags that
 * say how a product is stocked, bought, sold and taxed. Stock and prices are not here but in
 * product_variables, whose rows point back by product_id.
 */
#pragma once

#include "app/data/database/base_schema.h"

class ProductsSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("products"); }
    const SchemaColumns& columns() const override {
        /* barcode must be given but is not unique, so a look-up by it can return several products;
           an empty text also passes NOT NULL. category_id and unit_measure_id are required, while
           brand_id may be null, so an inner join on brands would drop products without a brand. A
           row written with only the required columns can be bought and sold, is neither stocked
           nor weighted, and has a bundle count of 1. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
            {QStringLiteral("name_ar"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("name_en"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("description"), QStringLiteral("TEXT DEFAULT ''")},
            {QStringLiteral("sku"), QStringLiteral("TEXT DEFAULT ''")},
            {QStringLiteral("barcode"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("is_multivariate"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("image"), QStringLiteral("TEXT")},
            {QStringLiteral("type"), QStringLiteral("TEXT DEFAULT 'product'")},
            {QStringLiteral("category_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("unit_measure_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("brand_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("is_weighted"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("is_stocked"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("is_sold_when_out_of_stock"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("is_available_for_purchase"), QStringLiteral("INTEGER DEFAULT 1")},
            {QStringLiteral("is_available_for_sale"), QStringLiteral("INTEGER DEFAULT 1")},
            {QStringLiteral("is_purchased_as_bundle"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("is_sold_as_bundle"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("bundle_units_count"), QStringLiteral("INTEGER DEFAULT 1")},
            {QStringLiteral("bundle_barcode"), QStringLiteral("TEXT")},
            {QStringLiteral("is_taxable"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("tax_inclusive"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("is_tobacco_taxable"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("tax"), QStringLiteral("REAL DEFAULT 0.0")},
            {QStringLiteral("tobacco_tax"), QStringLiteral("REAL DEFAULT 0.0")},
        };
        return list;
    }
};
