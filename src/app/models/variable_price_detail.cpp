/*
 * Reads one price record, or a list of them, from JSON and writes one back. The price type's own
 * fields sit in a nested object, and toJson writes the same nesting that fromJson reads.
 */
#include "app/models/variable_price_detail.h"

#include "app/models/json_fields.h"
#include "helper/parse.h"

VariablePriceDetail VariablePriceDetail::fromJson(const Json& map) {
    VariablePriceDetail d;
    const Json& type = Parse::member(map, "price_type");
    // Without an object here, the key, id and default flag keep their initial values, while the
    // other two fields are still read.
    if (type.is_object()) {
        d.key = Field::textFormOrEmpty(type, "key");
        d.priceTypeId = Parse::toIntOrZero(Parse::member(type, "id"));
        d.isDefault = Parse::toBoolOrFalse(Parse::member(type, "is_default"));
    }
    d.tenantPriceTypeId = Parse::toIntOrZero(Parse::member(map, "tenant_price_type_id"));
    d.priceWithOutAnyTax = Parse::toNumOrZero(Parse::member(map, "price_with_out_any_tax"));
    return d;
}

// The list [{"price_type": {"id": 3}}, 7] gives one entry, since 7 is not an object.
QList<VariablePriceDetail> VariablePriceDetail::listFromJson(const Json& value) {
    QList<VariablePriceDetail> out;
    auto decoded = Parse::tryDecodeJson(value);
    if (!decoded || !decoded->is_array()) return out;
    for (const Json& element : *decoded)
        if (element.is_object()) out.append(fromJson(element));
    return out;
}

Json VariablePriceDetail::toJson() const {
    return Json{
        {"tenant_price_type_id", tenantPriceTypeId},
        {"price_type", Json{{"id", priceTypeId}, {"key", key}, {"is_default", isDefault}}},
        {"price_with_out_any_tax", priceWithOutAnyTax}};
}
