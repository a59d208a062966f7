/*
 * Converts a payment method between JSON maps, JSON text and the model, picks its display name,
 * and hashes it. The text forms delegate to the map forms, and OffersInvoiceModel calls fromJson()
 * for the method nested in a quotation.
 */
#include "app/models/payment_method_model.h"

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

PaymentMethodModel PaymentMethodModel::fromJson(const Json& map) {
    PaymentMethodModel m;
    m.id = Field::integer(map, "id");
    m.nameAr = Field::text(map, "name_ar");
    m.nameEn = Field::text(map, "name_en");
    // The key has an empty default, while id and both names are read without one.
    m.key = Field::textOr(map, "key", {});
    // A missing flag counts as active.
    m.isActive = Parse::toBoolOrTrue(Parse::member(map, "is_active"));
    return m;
}

Json PaymentMethodModel::toJson() const {
    return Json{{"id", id},
                {"name_ar", nameAr},
                {"name_en", nameEn},
                {"key", key},
                {"is_active", isActive}};
}

PaymentMethodModel PaymentMethodModel::fromJsonString(const QString& text) {
    return fromJson(parseJsonObject(text));
}

QString PaymentMethodModel::toJsonString() const {
    return dumpJsonText(toJson());
}

QString PaymentMethodModel::name(AppLocale locale) const {
    return nameIn(locale, nameAr, nameEn);
}

QString PaymentMethodModel::name() const {
    return name(currentAppLocale());
}

// Must cover no field that operator== ignores, or equal methods could get different hashes.
size_t qHash(const PaymentMethodModel& m, size_t seed) noexcept {
    return qHashMulti(seed, m.id, m.nameAr, m.nameEn);
}
