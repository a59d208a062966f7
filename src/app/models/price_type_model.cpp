#include "app/models/price_type_model.h"

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

PriceTypeModel PriceTypeModel::fromJson(const Json& map) {
    PriceTypeModel p;
    p.id = Parse::toIntOrZero(Parse::member(map, "id"));
    p.name_ar = Field::textForm(map, "name_ar");
    p.name_en = Field::textForm(map, "name_en");
    p.key = Field::textForm(map, "key");
    p.is_default = Parse::toIntOrZero(Parse::member(map, "is_default")) == 1;
    return p;
}

Json PriceTypeModel::toJson() const {
    return Json{{"id", id},
                {"name_ar", name_ar},
                {"name_en", name_en},
                {"key", key},
                {"is_default", is_default ? 1 : 0}};
}

QString PriceTypeModel::name(AppLocale locale) const {
    return nameInOrArabic(locale, name_ar, name_en);
}

QString PriceTypeModel::name() const {
    return name(currentAppLocale());
}
