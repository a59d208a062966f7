#pragma once

#include "app/models/json_fields.h"

// Branches, clients and suppliers share these six keys and read them strictly:
// "id" an integer, "name" a text, the other four texts or missing/null.
template <typename Record>
void readContactFields(const Json& map, Record& r) {
    r.id = Field::integer(map, "id");
    r.name = Field::text(map, "name");
    r.phone = Field::optText(map, "phone");
    r.address = Field::optText(map, "address");
    r.taxNumber = Field::optText(map, "tax_number");
    r.commercialNumber = Field::optText(map, "commercial_number");
}

template <typename Record>
Json contactFieldsJson(const Record& r) {
    return Json{{"id", r.id},
                {"name", r.name},
                {"phone", optionalJson(r.phone)},
                {"address", optionalJson(r.address)},
                {"tax_number", optionalJson(r.taxNumber)},
                {"commercial_number", optionalJson(r.commercialNumber)}};
}
