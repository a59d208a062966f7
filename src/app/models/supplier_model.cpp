#include "app/models/supplier_model.h"

#include "app/models/json_fields.h"

SupplierModel SupplierModel::fromJson(const Json& map) {
    SupplierModel s;
    s.id = Field::integer(map, "id");
    s.name = Field::text(map, "name");
    s.phone = Field::optText(map, "phone");
    s.address = Field::optText(map, "address");
    s.tax_number = Field::optText(map, "tax_number");
    s.commercial_number = Field::optText(map, "commercial_number");
    return s;
}

Json SupplierModel::toJson() const {
    return Json{{"id", id},
                {"name", name},
                {"phone", optionalJson(phone)},
                {"address", optionalJson(address)},
                {"tax_number", optionalJson(tax_number)},
                {"commercial_number", optionalJson(commercial_number)}};
}
