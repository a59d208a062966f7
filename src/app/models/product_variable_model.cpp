/*
 * Converts variables to and from JSON and turns their stored base prices into full price details.
 * Reading accepts several source shapes, and writing produces one that the reader takes back.
 * Price lookup goes from the device settings to a key, from the key to one base price, and then to
 * AccountingService, which also receives the variable itself.
 */
#include "app/models/product_variable_model.h"

#include "app/models/accounting_service.h"
#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "app/models/local_setting_model.h"
#include "helper/dates.h"
#include "helper/parse.h"

ProductVariableModel ProductVariableModel::fromJson(const Json& map) {
    auto num = [&](const char* key) { return Parse::toNumOrZero(Parse::member(map, key)); };
    ProductVariableModel v;
    v.id = Parse::toIntOrZero(Parse::member(map, "id"));
    v.productId = Parse::toIntOrZero(Parse::member(map, "product_id"));
    v.branchId = Parse::toIntOrZero(Parse::member(map, "branch_id"));
    v.nameAr = Field::textForm(map, "name_ar");
    v.nameEn = Field::textForm(map, "name_en");
    // Null is tested first so that only a real value reaches the date parser; otherwise expiryDate
    // stays empty.
    const Json& expiry = Parse::member(map, "expiry_date");
    if (!expiry.is_null()) v.expiryDate = parseIsoDateTime(Field::textForm(expiry));
    v.stockQuantity = num("stock_quantity");
    v.minSalePrice = num("min_sale_price");
    v.purchasePrice = num("purchase_price");
    v.isTaxable = Parse::toBoolOrFalse(Parse::member(map, "is_taxable"));
    v.taxInclusive = Parse::toBoolOrFalse(Parse::member(map, "tax_inclusive"));
    v.isTobaccoTaxable = Parse::toBoolOrFalse(Parse::member(map, "is_tobacco_taxable"));
    v.tax = num("tax");
    v.tobaccoTax = num("tobacco_tax");
    v.minPrice = Parse::numFromJsonMap(Parse::member(map, "min_price_details"));
    // Cloud records call the list "prices".
    auto details = Parse::tryDecodeJson(Parse::member(map, "price_details"));
    // Tried only when "price_details" did not decode, so that key wins when a record has both. If
    // neither decodes, the list stays empty and priceByKey falls back to minPrice.
    if (!details) details = Parse::tryDecodeJson(Parse::member(map, "prices"));
    if (details) v.priceDetails = VariablePriceDetail::listFromJson(*details);
    // Kept optional instead of defaulting to zero, because priceByKey treats a custom price of 0
    // as set.
    v.customPriceWithOutAnyTax =
        Parse::toNumOrNull(Parse::member(map, "custom_price_with_out_any_tax"));
    return v;
}

Json ProductVariableModel::toJson() const {
    Json details = Json::array();
    for (const auto& d : priceDetails) details.push_back(d.toJson());
    Json map{{"id", id},
             {"product_id", productId},
             {"branch_id", branchId},
             {"name_ar", nameAr},
             {"name_en", nameEn},
             {"expiry_date", expiryDate ? Json(toIsoString(*expiryDate)) : Json()},
             {"stock_quantity", stockQuantity},
             {"min_sale_price", minSalePrice},
             {"purchase_price", purchasePrice},
             {"is_taxable", isTaxable},
             {"tax_inclusive", taxInclusive},
             {"is_tobacco_taxable", isTobaccoTaxable},
             {"tax", tax},
             {"tobacco_tax", tobaccoTax},
             {"min_price_details", Json{{"price_with_out_any_tax", minPrice}}},
             {"price_details", std::move(details)}};
    // The key is left out when no custom price is set.
    if (customPriceWithOutAnyTax)
        map["custom_price_with_out_any_tax"] = *customPriceWithOutAnyTax;
    return map;
}

ProductVariableModel ProductVariableModel::copyWith(
    std::optional<Num> customPriceWithOutAnyTax) const {
    ProductVariableModel out = *this;
    // Assigned even when the argument is empty, which is how a caller removes the custom price.
    out.customPriceWithOutAnyTax = customPriceWithOutAnyTax;
    return out;
}

QString ProductVariableModel::name(AppLocale locale) const {
    return nameInOrArabic(locale, nameAr, nameEn);
}

QString ProductVariableModel::name() const {
    return name(currentAppLocale());
}

// With details "a" at 12 and "b" at 15 marked default, minPrice 10 and no custom price, "a" gives
// 12, "default_price" gives 15 under the key "b", and an unknown key gives 10 under "min_price".
PriceDetailsModel ProductVariableModel::priceByKey(const QString& key) const {
    if (customPriceWithOutAnyTax)
        return AccountingService::priceTypeFromBasePrice(QStringLiteral("custom_price"),
                                                         *customPriceWithOutAnyTax, *this);
    const bool wantsDefault = key == kDefaultPriceKey;
    for (const auto& d : priceDetails)
        if (d.key == key || (wantsDefault && d.isDefault))
            return AccountingService::priceTypeFromBasePrice(d.key, d.priceWithOutAnyTax,
                                                             *this);
    return AccountingService::priceTypeFromBasePrice(QStringLiteral("min_price"), minPrice, *this);
}

PriceDetailsModel ProductVariableModel::selectedPriceDetails(
    const LocalSettingModel& settings) const {
    // With no selected key the lookup uses the default one, so the detail marked default applies.
    return priceByKey(settings.selectedPriceTypeKey.value_or(kDefaultPriceKey));
}
