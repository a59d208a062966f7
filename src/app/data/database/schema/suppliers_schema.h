/*
 * Describes the suppliers table as a name and an ordered column list.
 */
#pragma once

#include "app/data/database/base_schema.h"

class SuppliersSchema final : public BaseSchema {
public:
    QString tableName() const override { return QStringLiteral("suppliers"); }
    const SchemaColumns& columns() const override {
        /* Only name must be given: the contact and registration columns are nullable, so readers
           have to expect NULL in them. An id supplied by the insert is kept. */
        static const SchemaColumns list{
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY ")},
            {QStringLiteral("name"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("phone"), QStringLiteral("TEXT")},
            {QStringLiteral("address"), QStringLiteral("TEXT")},
            {QStringLiteral("tax_number"), QStringLiteral("TEXT")},
            {QStringLiteral("commercial_number"), QStringLiteral("TEXT")},
        };
        return list;
    }
};
