/*
 * Converts an order type between JSON maps, JSON text and the model, and picks its name for a
 * language. The text forms go through the map forms, so field rules live in one place.
 */
#include "app/models/order_type_model.h"

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

OrderTypeModel OrderTypeModel::fromJson(const Json& map) {
    OrderTypeModel o;
    // The id is parsed as a general number first and then turned into an integer; an unusable
    // value gives 0.
    o.id = Parse::toNumOrZero(Parse::member(map, "id")).toInt();
    o.nameAr = Field::textForm(map, "name_ar");
    o.nameEn = Field::textForm(map, "name_en");
    // A missing flag leaves the order type active.
    o.isActive = Parse::toBoolOrTrue(Parse::member(map, "is_active"));
    return o;
}

Json OrderTypeModel::toJson() const {
    // The flag is written as 1 or 0, not as a JSON boolean.
    return Json{
        {"id", id}, {"name_ar", nameAr}, {"name_en", nameEn}, {"is_active", isActive ? 1 : 0}};
}

OrderTypeModel OrderTypeModel::fromJsonString(const QString& text) {
    return fromJson(parseJsonObject(text));
}

QString OrderTypeModel::toJsonString() const {
    return dumpJsonText(toJson());
}

QString OrderTypeModel::name(AppLocale locale) const {
    return nameIn(locale, nameAr, nameEn);
}
QString OrderTypeModel::name() const {
    return name(currentAppLocale());
}

// Hashes exactly the fields operator== compares.
size_t qHash(const OrderTypeModel& o, size_t seed) noexcept {
    return qHashMulti(seed, o.id, o.nameAr, o.nameEn);
}
