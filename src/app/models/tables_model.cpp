/*
 * Turns a restaurant table into a JSON object and back, with both directions using the same six
 * keys.
 */
#include "app/models/tables_model.h"

#include "app/models/json_fields.h"

TablesModel TablesModel::fromJson(const Json& map) {
    TablesModel t;
    t.id = Field::integer(map, "id");
    t.nameAr = Field::text(map, "name_ar");
    t.nameEn = Field::text(map, "name_en");
    t.branchId = Field::integer(map, "branch_id");
    // The fallback matches the member's own default, as 0 does for capacity on the next line.
    t.isActive = Field::booleanOr(map, "is_active", true);
    t.capacity = Field::integerOr(map, "capacity", 0);
    return t;
}

Json TablesModel::toJson() const {
    return Json{{"id", id},
                {"name_ar", nameAr},
                {"name_en", nameEn},
                {"branch_id", branchId},
                {"is_active", isActive},
                {"capacity", capacity}};
}
