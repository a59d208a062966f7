#include "app/models/product_variable_model.h"

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "app/models/local_setting_model.h"
#include "app/services/accounting_service.h"
#include "helper/dates.h"
#include "helper/parse.h"

ProductVariableModel ProductVariableModel::fromJson(const Json& map) {
    auto num = [&](const char* key) { return Parse::toNumOrZero(Parse::member(map, key)); };
    ProductVariableModel v;
    v.id = Parse::toIntOrZero(Parse::member(map, "id"));
    v.product_id = Parse::toIntOrZero(Parse::member(map, "product_id"));
    v.branch_id = Parse::toIntOrZero(Parse::member(map, "branch_id"));
    v.name_ar = Field::textForm(map, "name_ar");
    v.name_en = Field::textForm(map, "name_en");
    const Json& expiry = Parse::member(map, "expiry_date");
    if (!expiry.is_null()) v.expiry_date = parseIsoDateTime(Field::textForm(expiry));
    v.stock_quantity = num("stock_quantity");
    v.min_sale_price = num("min_sale_price");
    v.purchase_price = num("purchase_price");
    v.is_taxable = Parse::toBoolOrFalse(Parse::member(map, "is_taxable"));
    v.tax_inclusive = Parse::toBoolOrFalse(Parse::member(map, "tax_inclusive"));
    v.is_tobacco_taxable = Parse::toBoolOrFalse(Parse::member(map, "is_tobacco_taxable"));
    v.tax = num("tax");
    v.tobacco_tax = num("tobacco_tax");
    v.min_price = Parse::numFromJsonMap(Parse::member(map, "min_price_details"));
    // Cloud records call the list "prices".
    auto details = Parse::decodeJson(Parse::member(map, "price_details"));
    if (!details) details = Parse::decodeJson(Parse::member(map, "prices"));
    if (details) v.price_details = VariablePriceDetail::listFromJson(*details);
    v.custom_price_with_out_any_tax =
        Parse::toNumOrNull(Parse::member(map, "custom_price_with_out_any_tax"));
    return v;
}

Json ProductVariableModel::toJson() const {
    Json details = Json::array();
    for (const auto& d : price_details) details.push_back(d.toJson());
    Json map{{"id", id},
             {"product_id", product_id},
             {"branch_id", branch_id},
             {"name_ar", name_ar},
             {"name_en", name_en},
             {"expiry_date", expiry_date ? Json(toIsoString(*expiry_date)) : Json()},
             {"stock_quantity", stock_quantity},
             {"min_sale_price", min_sale_price},
             {"purchase_price", purchase_price},
             {"is_taxable", is_taxable},
             {"tax_inclusive", tax_inclusive},
             {"is_tobacco_taxable", is_tobacco_taxable},
             {"tax", tax},
             {"tobacco_tax", tobacco_tax},
             {"min_price_details", Json{{"price_with_out_any_tax", min_price}}},
             {"price_details", std::move(details)}};
    if (custom_price_with_out_any_tax)
        map["custom_price_with_out_any_tax"] = *custom_price_with_out_any_tax;
    return map;
}

ProductVariableModel ProductVariableModel::copyWith(
    std::optional<Num> customPriceWithOutAnyTax) const {
    ProductVariableModel out = *this;
    out.custom_price_with_out_any_tax = customPriceWithOutAnyTax;
    return out;
}

QString ProductVariableModel::name(AppLocale locale) const {
    return nameInOrArabic(locale, name_ar, name_en);
}

QString ProductVariableModel::name() const {
    return name(currentAppLocale());
}

PriceDetailsModel ProductVariableModel::priceByKey(const QString& key) const {
    if (custom_price_with_out_any_tax)
        return AccountingService::priceTypeFromBasePrice(QStringLiteral("custom_price"),
                                                         *custom_price_with_out_any_tax, *this);
    const bool wantsDefault = key == kDefaultPriceKey;
    for (const auto& d : price_details)
        if (d.key == key || (wantsDefault && d.is_default))
            return AccountingService::priceTypeFromBasePrice(d.key, d.price_with_out_any_tax,
                                                             *this);
    return AccountingService::priceTypeFromBasePrice(QStringLiteral("min_price"), min_price, *this);
}

PriceDetailsModel ProductVariableModel::selectedPriceDetails(
    const LocalSettingModel& settings) const {
    return priceByKey(settings.selectedPriceTypeKey.value_or(kDefaultPriceKey));
}
