#pragma once

#include "app/data/database/base_schema.h"

// The cashier screen's product count of each category in a branch, kept so
// that a new run reads a few rows rather than walking every product and
// variable. A row without a category says the branch was counted (a branch
// whose counts are all 0 has no other row; a count may fall to 0 and stay
// listed). Triggers on the products and their variables change the counts
// by each row written (category_counts::triggers); it stays on the device.
class CategoryCountsSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("category_counts"); }
    const SchemaColumns& columns() const override {
        static const SchemaColumns list{
            {QStringLiteral("branch_id"), QStringLiteral("INTEGER NOT NULL")},
            {QStringLiteral("category_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("product_count"), QStringLiteral("INTEGER NOT NULL")},
        };
        return list;
    }

protected:
    QString tableConstraint() const override {
        return QStringLiteral("PRIMARY KEY (branch_id, category_id)");
    }
};
