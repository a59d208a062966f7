/*
 * Reads and writes the settings row as JSON and supplies the first row for an empty table. Both
 * directions use the same ten keys, so a key renamed in one must be renamed in the other.
 */
#include "app/models/setting_model.h"

#include "app/models/json_fields.h"
#include "helper/dates.h"

SettingModel SettingModel::fromJson(const Json& map) {
    SettingModel s;
    s.id = Field::integer(map, "id");
    s.subdomain = Field::text(map, "subdomain");
    s.numberOfBranches = Field::integer(map, "number_of_branches");
    s.numberOfDevices = Field::integer(map, "number_of_devices");
    s.type = Field::text(map, "type");
    s.currency = Field::text(map, "currency");
    s.status = Field::text(map, "status");
    // A missing date and one that does not parse end up the same: expireDate stays empty and
    // toJson writes null.
    if (auto expire = Field::optText(map, "expire_date")) s.expireDate = parseIsoDateTime(*expire);
    s.productType = Field::text(map, "product_type");
    s.systemType = Field::text(map, "system_type");
    return s;
}

Json SettingModel::toJson() const {
    return Json{{"id", id},
                {"subdomain", subdomain},
                {"number_of_branches", numberOfBranches},
                {"number_of_devices", numberOfDevices},
                {"type", type},
                {"currency", currency},
                {"status", status},
                {"expire_date", expireDate ? Json(toIsoString(*expireDate)) : Json()},
                {"product_type", productType},
                {"system_type", systemType}};
}

// Naming the member like this works only while the class is an aggregate; adding a constructor
// would break it.
SettingModel SettingModel::initialRow() {
    return SettingModel{.id = 1};
}
