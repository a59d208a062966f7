#include "app/models/branch_model.h"

#include "app/models/json_fields.h"
#include "helper/parse.h"

BranchModel BranchModel::fromJson(const Json& map) {
    BranchModel b;
    b.id = Field::integer(map, "id");
    b.name = Field::text(map, "name");
    b.phone = Field::optText(map, "phone");
    b.address = Field::optText(map, "address");
    b.tax_number = Field::optText(map, "tax_number");
    b.commercial_number = Field::optText(map, "commercial_number");
    b.active = Parse::toBoolOrTrue(Parse::member(map, "active"));
    return b;
}

Json BranchModel::toJson() const {
    return Json{{"id", id},
                {"name", name},
                {"phone", optionalJson(phone)},
                {"address", optionalJson(address)},
                {"tax_number", optionalJson(tax_number)},
                {"commercial_number", optionalJson(commercial_number)},
                {"active", active}};
}

BranchModel BranchModel::fromJsonString(const QString& text) {
    return fromJson(parseJsonObject(text));
}

QString BranchModel::toJsonString() const {
    return dumpJsonText(toJson());
}
