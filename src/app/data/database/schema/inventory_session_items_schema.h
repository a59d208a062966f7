/*
 * Defines the inventory_session_items table, which holds the old and new quantity of a product
 * variable within an inventory session.
 */
#pragma once

#include "app/data/database/base_schema.h"

class InventorySessionItemsSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("inventory_session_items"); }
    const SchemaColumns& columns() const override {
        // difference is an ordinary stored column, not one SQLite works out, so a write that
        // changes either quantity has to set it as well.
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("inventory_session_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("product_variable_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("old_quantity"), QStringLiteral("REAL NOT NULL DEFAULT 0")},
            {QStringLiteral("new_quantity"), QStringLiteral("REAL NOT NULL DEFAULT 0")},
            {QStringLiteral("difference"), QStringLiteral("REAL NOT NULL DEFAULT 0")},
            {QStringLiteral("is_uploaded"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        };
        return list;
    }

protected:
    // The pair is the key of the upserts that count or move one variable.
    QString tableConstraint() const override {
        // An upsert's conflict target must name these same two columns. With (3, 10) stored,
        // another (3, 10) conflicts, while (4, 10) is a new row.
        return QStringLiteral("UNIQUE(inventory_session_id, product_variable_id)");
    }
};
