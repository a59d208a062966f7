/*
 * Reads a client from JSON, writes it back, makes changed copies and hashes it. The text forms
 * only wrap the object forms, so a new key needs handling in fromJson and toJson alone. The
 * contact fields go through helpers shared with other records; just "type" is handled here.
 */
#include "app/models/client_model.h"

#include "app/models/contact_fields.h"
#include "app/models/copy_with.h"
#include "app/models/json_fields.h"

ClientModel ClientModel::copyWith(const Changes& c) const {
    ClientModel out = *this;
    replaceIfGiven(out.name, c.name);
    replaceIfGiven(out.phone, c.phone);
    replaceIfGiven(out.address, c.address);
    replaceIfGiven(out.taxNumber, c.taxNumber);
    replaceIfGiven(out.commercialNumber, c.commercialNumber);
    replaceIfGiven(out.type, c.type);
    return out;
}

ClientModel ClientModel::fromJson(const Json& map) {
    ClientModel c;
    readContactFields(map, c);
    // Exact comparison: "Company" is an individual.
    c.type = Field::text(map, "type") == QLatin1String("company") ? ClientTypeEnum::company
                                                                  : ClientTypeEnum::individual;
    return c;
}

Json ClientModel::toJson() const {
    Json map = contactFieldsJson(*this);
    map["type"] = type.toString();
    return map;
}

ClientModel ClientModel::fromJsonString(const QString& text) {
    return fromJson(parseJsonObject(text));
}

QString ClientModel::toJsonString() const {
    return dumpJsonText(toJson());
}

size_t qHash(const ClientModel& c, size_t seed) noexcept {
    // Each optional goes in as its text and as whether it is set, because a missing phone and an
    // empty one compare unequal. A new field joins the defaulted == by itself but not this list;
    // left out, it only makes clients differing in it collide.
    return qHashMulti(seed, c.id, c.name, c.phone.value_or(QString()), c.phone.has_value(),
                      c.address.value_or(QString()), c.address.has_value(),
                      c.taxNumber.value_or(QString()), c.taxNumber.has_value(),
                      c.commercialNumber.value_or(QString()), c.commercialNumber.has_value(),
                      c.type.index());
}
