#pragma once

#include "app/data/database/base_schema.h"

// The columns of a return document's table, in table order: its id and code,
// `reference` (how it names the document it returns from), the returned lines
// and their figures, `details` (the feature's own), then who booked it where
// and its cloud id. The cashier, sales and purchase return tables differ only
// in `reference` and `details`.
inline SchemaColumns returnDocumentColumns(const SchemaColumns& reference,
                                           const SchemaColumns& details = {}) {
    SchemaColumns list{
        {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY")},
        {QStringLiteral("code"), QStringLiteral("TEXT")},
    };
    list.insert(list.end(), reference.begin(), reference.end());
    const SchemaColumns figures{
        {QStringLiteral("created_at"), QStringLiteral("TEXT")},
        {QStringLiteral("return_items"), QStringLiteral("TEXT")},
        {QStringLiteral("total_return_amount"), QStringLiteral("REAL")},
        {QStringLiteral("total_tax_amount"), QStringLiteral("REAL")},
    };
    list.insert(list.end(), figures.begin(), figures.end());
    list.insert(list.end(), details.begin(), details.end());
    const SchemaColumns booking{
        {QStringLiteral("creator_employee_id"), QStringLiteral("INTEGER")},
        {QStringLiteral("branch_id"), QStringLiteral("INTEGER")},
        {QStringLiteral("session_id"), QStringLiteral("INTEGER")},
        {QStringLiteral("remote_id"), QStringLiteral("INTEGER")},
    };
    list.insert(list.end(), booking.begin(), booking.end());
    return list;
}
