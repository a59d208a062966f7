/*
 * Reads a delegate from a flat JSON object and writes it back under the same keys.
 */
#include "app/models/delegate_model.h"

#include "app/models/json_fields.h"

DelegateModel DelegateModel::fromJson(const Json& map) {
    DelegateModel d;
    d.id = Field::integer(map, "id");
    d.name = Field::text(map, "name");
    d.phone = Field::optText(map, "phone");
    d.gmail = Field::optText(map, "gmail");
    d.identityNumber = Field::optText(map, "identity_number");
    // A missing rate reads as 0 and is then written as 0, so after a round trip it can't be told
    // from a rate set to zero.
    d.commissionRate = Field::numberOr(map, "commission_rate", 0).toDouble();
    return d;
}

Json DelegateModel::toJson() const {
    return Json{{"id", id},
                {"name", name},
                {"phone", optionalJson(phone)},
                {"gmail", optionalJson(gmail)},
                {"identity_number", optionalJson(identityNumber)},
                {"commission_rate", commissionRate}};
}
