#include "app/models/payment_method_model.h"

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

PaymentMethodModel PaymentMethodModel::fromJson(const Json& map) {
    PaymentMethodModel m;
    m.id = Field::integer(map, "id");
    m.name_ar = Field::text(map, "name_ar");
    m.name_en = Field::text(map, "name_en");
    m.key = Field::textOr(map, "key", {});
    m.is_active = Parse::toBoolOrTrue(Parse::member(map, "is_active"));
    return m;
}

Json PaymentMethodModel::toJson() const {
    return Json{{"id", id},
                {"name_ar", name_ar},
                {"name_en", name_en},
                {"key", key},
                {"is_active", is_active}};
}

PaymentMethodModel PaymentMethodModel::fromJsonString(const QString& text) {
    return fromJson(parseJsonObject(text));
}

QString PaymentMethodModel::toJsonString() const {
    return dumpJsonText(toJson());
}

QString PaymentMethodModel::name(AppLocale locale) const {
    return nameIn(locale, name_ar, name_en);
}

QString PaymentMethodModel::name() const {
    return name(currentAppLocale());
}

size_t qHash(const PaymentMethodModel& m, size_t seed) noexcept {
    return qHashMulti(seed, m.id, m.name_ar, m.name_en);
}
