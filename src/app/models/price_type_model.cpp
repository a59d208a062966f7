/*
 * Reads and writes a tenant's price type and picks its display name. Reading falls back on
 * unusable numbers.
 */
#include "app/models/price_type_model.h"

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

PriceTypeModel PriceTypeModel::fromJson(const Json& map) {
    PriceTypeModel p;
    p.id = Parse::toIntOrZero(Parse::member(map, "id"));
    p.nameAr = Field::textForm(map, "name_ar");
    p.nameEn = Field::textForm(map, "name_en");
    p.key = Field::textForm(map, "key");
    // Compared with 1 and not tested for non-zero, so a stored 2 reads as false, as does a missing
    // value.
    p.isDefault = Parse::toIntOrZero(Parse::member(map, "is_default")) == 1;
    return p;
}

Json PriceTypeModel::toJson() const {
    // The default flag is written as 1 or 0, the form fromJson() compares against.
    return Json{{"id", id},
                {"name_ar", nameAr},
                {"name_en", nameEn},
                {"key", key},
                {"is_default", isDefault ? 1 : 0}};
}

QString PriceTypeModel::name(AppLocale locale) const {
    return nameInOrArabic(locale, nameAr, nameEn);
}

QString PriceTypeModel::name() const {
    return name(currentAppLocale());
}
