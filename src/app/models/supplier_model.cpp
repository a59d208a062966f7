/*
 * Reads and writes a supplier by handing the whole model to the contact field helpers.
 */
#include "app/models/supplier_model.h"

#include "app/models/contact_fields.h"
#include "app/models/json_fields.h"

SupplierModel SupplierModel::fromJson(const Json& map) {
    SupplierModel s;
    readContactFields(map, s);
    return s;
}

Json SupplierModel::toJson() const {
    return contactFieldsJson(*this);
}
