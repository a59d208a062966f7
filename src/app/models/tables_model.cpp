#include "app/models/tables_model.h"

#include "app/models/json_fields.h"

TablesModel TablesModel::fromJson(const Json& map) {
    TablesModel t;
    t.id = Field::integer(map, "id");
    t.name_ar = Field::text(map, "name_ar");
    t.name_en = Field::text(map, "name_en");
    t.branch_id = Field::integer(map, "branch_id");
    t.is_active = Field::booleanOr(map, "is_active", true);
    t.capacity = Field::integerOr(map, "capacity", 0);
    return t;
}

Json TablesModel::toJson() const {
    return Json{{"id", id},
                {"name_ar", name_ar},
                {"name_en", name_en},
                {"branch_id", branch_id},
                {"is_active", is_active},
                {"capacity", capacity}};
}
