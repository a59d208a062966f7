/*
 * Turns product JSON into the data of the product form, and the form back into the body to submit.
 * A new form is filled by applyDefaultsToForm; a stored product goes through productFormFromApi,
 * which builds variants and their price maps. formatProductDataForSubmit then flattens variants,
 * branches and rows into one list. The functions return new values and leave their arguments
 * unchanged. Prices are keyed by price type id as text on both ways, and the form's own list of
 * price types decides which are submitted.
 */
#include "app/repository/product_form_transform.h"

#include <QDateTime>
#include <algorithm>

#include "app/models/json_fields.h"
#include "helper/app_locale.h"
#include "helper/parse.h"

namespace {

constexpr qint64 kMaxBundleUnits = 999999;

// Keeps a bundle count between 1 and 999999: a missing count, read as 0, becomes 1, and 1500000
// becomes 999999.
qint64 clampBundleUnits(qint64 count) {
    return std::clamp<qint64>(count, 1, kMaxBundleUnits);
}

// The text form of a member, or none when it is missing or null.
std::optional<QString> presentText(const Json& map, const char* key) {
    const Json& value = Parse::member(map, key);
    // Only null counts as absent. An empty text is a value, so a caller's fallback is not used for
    // it.
    if (value.is_null()) return std::nullopt;
    return Field::textForm(value);
}

QString textOrEmpty(const Json& map, const char* key) {
    return presentText(map, key).value_or(QString());
}

bool flag(const Json& map, const char* key) {
    return Parse::toBoolOrFalse(Parse::member(map, key));
}

// True only for a real boolean false. A missing member, a null, a 0 or the text "false" does not
// count, which is what lets a feature stay on by default.
bool isFalse(const Json& map, const char* key) {
    const Json& value = Parse::member(map, key);
    return value.is_boolean() && !value.get<bool>();
}

// The record's own Arabic and English names, where it has them.
LabelValue withOwnNames(LabelValue choice, const Json& map) {
    // The label is left as the caller chose it; a name the record lacks becomes empty.
    choice.nameAr = textOrEmpty(map, "name_ar");
    choice.nameEn = textOrEmpty(map, "name_en");
    return choice;
}

// Gives null when nothing is chosen, so the key is still submitted, with a null id.
Json choiceId(const std::optional<LabelValue>& choice) {
    return choice ? Json(choice->value) : Json();
}

}  // namespace

ProductTaxFeatures ProductTaxFeatures::fromDefaults(const Json& defaults) {
    // Both features are on unless switched off: defaults of {"enable_product_tax": false} turn off
    // the product tax and leave the tobacco tax on.
    return {!isFalse(defaults, "enable_product_tax"), !isFalse(defaults, "enable_tobacco_tax")};
}

QList<LabelValue> parseDropList(const Json& list) {
    QList<LabelValue> choices;
    if (!list.is_array()) return choices;
    for (const Json& item : list) {
        LabelValue choice;
        // The first name that is not null becomes the label, in this order whatever the language:
        // with a null "name", "name_ar" is taken before "name_en".
        for (const char* key : {"name", "name_ar", "name_en"}) {
            const Json& value = Parse::member(item, key);
            if (!value.is_null()) {
                choice.label = Field::textFormOrEmpty(value);
                break;
            }
        }
        // An item without an id stays in the list with the value 0, whereas dropFromRelation gives
        // no choice for such a record.
        choice.value = Parse::toIntOrZero(Parse::member(item, "id"));
        choices.append(withOwnNames(std::move(choice), item));
    }
    return choices;
}

QString langName(const Json& map) {
    // Tries the name in the current language, then the plain "name"; the other language's name is
    // not used. In Arabic, a record with only "name_en" gives an empty text.
    const char* own = isArabic() ? "name_ar" : "name_en";
    if (auto name = presentText(map, own)) return *name;
    return textOrEmpty(map, "name");
}

std::optional<LabelValue> dropFromRelation(const Json& map) {
    const Json& id = Parse::member(map, "id");
    // A record without an id is no choice at all, so a product or defaults without a brand leave
    // the brand unselected.
    if (id.is_null()) return std::nullopt;
    return withOwnNames(LabelValue{langName(map), Parse::toIntOrZero(id)}, map);
}

QList<TenantPriceTypeItem> priceTypesFromDefaults(const Json& defaults) {
    QList<TenantPriceTypeItem> types;
    const Json& list = Parse::member(defaults, "tenant_price_types");
    if (!list.is_array()) return types;
    for (const Json& item : list) types.append(TenantPriceTypeItem::fromJson(item));
    return types;
}

ProductFormData applyDefaultsToForm(const ProductFormData& form, const Json& defaults,
                                    bool isEditing) {
    ProductFormData out = form;
    out.tenantPriceTypes = priceTypesFromDefaults(defaults);
    // When editing, the defaults supply only the price types; the product's own values must not be
    // overwritten.
    if (isEditing) return out;
    const ProductTaxFeatures features = ProductTaxFeatures::fromDefaults(defaults);
    out.bundleUnitsCount =
        clampBundleUnits(Parse::toIntOrZero(Parse::member(defaults, "bundle_units_count")));
    // The flags from here on are assigned without a check, so one missing from the defaults
    // becomes false even when the form had it set.
    out.isAvailableForPurchase = flag(defaults, "is_available_for_purchase");
    out.isAvailableForSale = flag(defaults, "is_available_for_sale");
    out.isPurchasedAsBundle = flag(defaults, "is_purchased_as_bundle");
    out.isSoldAsBundle = flag(defaults, "is_sold_as_bundle");
    out.isSoldWhenOutOfStock = flag(defaults, "is_sold_when_out_of_stock");
    out.taxInclusive = flag(defaults, "tax_inclusive");
    out.isWeighted = flag(defaults, "is_weighted");
    out.isStocked = flag(defaults, "is_stocked");
    // A tax flag needs both the feature and the default: with the tobacco feature off, a default
    // of true still gives false.
    out.isTobaccoTaxable = features.tobaccoTax && flag(defaults, "is_tobacco_taxable");
    out.isTaxable = features.productTax && flag(defaults, "is_taxable");
    // The rates are copied even when the flags above are false; setting them to 0 is the work of
    // enforceTaxFeatureFlags.
    out.tax = Parse::toNumOrZero(Parse::member(defaults, "tax"));
    out.tobaccoTax = Parse::toNumOrZero(Parse::member(defaults, "tobacco_tax"));
    // Unlike the flags, these change the form only when the defaults carry a value; otherwise the
    // form keeps what it has.
    if (auto sku = presentText(defaults, "sku")) out.sku = *sku;
    if (auto barcode = presentText(defaults, "barcode")) out.barcode = *barcode;
    if (auto c = dropFromRelation(Parse::member(defaults, "category"))) out.category = c;
    if (auto u = dropFromRelation(Parse::member(defaults, "unit_measure"))) out.unit = u;
    if (auto b = dropFromRelation(Parse::member(defaults, "brand"))) out.brand = b;
    return out;
}

ProductFormData applyCreateVariantDefaults(const ProductFormData& form,
                                           const QList<LabelValue>& branches) {
    // Fills in the branches for the first variant only, and only while it has none, so a choice
    // already made is kept. The emptiness test on the variants must come before front(), which is
    // undefined on an empty list. The branches matter on submit, where a variant without them
    // yields no entry.
    if (branches.isEmpty() || form.variants.isEmpty() ||
        !form.variants.front().branches.isEmpty()) {
        return form;
    }
    ProductFormData out = form;
    out.variants.front().branches = branches;
    return out;
}

ProductFormData enforceTaxFeatureFlags(const ProductFormData& form, ProductTaxFeatures features) {
    ProductFormData out = form;
    if (!features.productTax) out.isTaxable = false;
    // Tests the copy, not the original form, so switching the feature off carries through: a
    // taxable form with a tax of 15 ends up not taxable, not inclusive and with a tax of 0. A form
    // whose own flag is off is cleared the same way.
    if (!out.isTaxable) {
        out.taxInclusive = false;
        out.tax = Num(0);
    }
    // Here the feature alone decides; with it on, the amount stays even when the product is not
    // marked as tobacco taxable.
    if (!features.tobaccoTax) {
        out.isTobaccoTaxable = false;
        out.tobaccoTax = Num(0);
    }
    return out;
}

ProductFormData productFormFromApi(const Json& product,
                                   const QList<TenantPriceTypeItem>& priceTypes) {
    ProductFormData out;
    out.type = presentText(product, "type").value_or(QStringLiteral("primary"));
    out.nameAr = textOrEmpty(product, "name_ar");
    out.nameEn = textOrEmpty(product, "name_en");
    out.description = textOrEmpty(product, "description");
    out.sku = textOrEmpty(product, "sku");
    out.barcode = textOrEmpty(product, "barcode");
    out.bundleBarcode = textOrEmpty(product, "bundle_barcode");
    out.category = dropFromRelation(Parse::member(product, "category"));
    out.unit = dropFromRelation(Parse::member(product, "unit_measure"));
    out.brand = dropFromRelation(Parse::member(product, "brand"));
    out.isWeighted = flag(product, "is_weighted");
    out.isMultivariate = flag(product, "is_multivariate");
    out.isStocked = flag(product, "is_stocked");
    out.isSoldWhenOutOfStock = flag(product, "is_sold_when_out_of_stock");
    out.isAvailableForPurchase = flag(product, "is_available_for_purchase");
    out.isAvailableForSale = flag(product, "is_available_for_sale");
    out.isPurchasedAsBundle = flag(product, "is_purchased_as_bundle");
    out.isSoldAsBundle = flag(product, "is_sold_as_bundle");
    out.isTaxable = flag(product, "is_taxable");
    out.taxInclusive = flag(product, "tax_inclusive");
    out.isTobaccoTaxable = flag(product, "is_tobacco_taxable");
    out.bundleUnitsCount =
        clampBundleUnits(Parse::toIntOrZero(Parse::member(product, "bundle_units_count")));
    out.tax = Parse::toNumOrZero(Parse::member(product, "tax"));
    out.tobaccoTax = Parse::toNumOrZero(Parse::member(product, "tobacco_tax"));
    // Kept on the form because submitting walks this list to write the prices.
    out.tenantPriceTypes = priceTypes;
    const Json& variables = Parse::member(product, "variables");
    // Without variables the variants stay as a new ProductFormData has them, instead of being
    // replaced by an empty list.
    if (variables.is_array() && !variables.empty()) {
        out.variants = transformApiVariables(variables, priceTypes);
    }
    return out;
}

QList<ProductFormVariant> transformApiVariables(const Json& variables,
                                                const QList<TenantPriceTypeItem>& priceTypes) {
    QList<ProductFormVariant> variants;
    if (!variables.is_array()) return variants;
    // Each variable becomes a variant of its own, with one quantity row and at most one branch;
    // variables that share a branch or a date are not merged.
    for (const Json& variable : variables) {
        ProductFormVariant variant;
        const Json& branch = Parse::member(variable, "branch");
        // The nested branch is preferred because it brings a name. With only a "branch_id" the
        // label stays empty, and with neither the variant has no branch.
        if (branch.is_object()) {
            variant.branches = {
                LabelValue{langName(branch), Parse::toIntOrZero(Parse::member(branch, "id"))}};
        } else if (const Json& branchId = Parse::member(variable, "branch_id");
                   !branchId.is_null()) {
            variant.branches = {LabelValue{QString(), Parse::toIntOrZero(branchId)}};
        }
        variant.expiryDate =
            formatDateToInputDate(Parse::member(variable, "expiry_date")).value_or(QString());
        ProductFormQuantity row;
        row.nameAr = textOrEmpty(variable, "name_ar");
        row.nameEn = textOrEmpty(variable, "name_en");
        // Stock stays text, as it is typed in the form, and becomes a number on submit; the prices
        // are numbers already here.
        row.stockQuantity = textOrEmpty(variable, "stock_quantity");
        row.purchasePrice = Parse::toNumOrZero(Parse::member(variable, "purchase_price"));
        row.minSalePrice = Parse::toNumOrZero(Parse::member(variable, "min_sale_price"));
        row.prices = buildPricesMap(variable, priceTypes);
        variant.quantities = {row};
        variants.append(variant);
    }
    return variants;
}

QMap<QString, Num> buildPricesMap(const Json& variable,
                                  const QList<TenantPriceTypeItem>& priceTypes) {
    // First collects the prices the variable has, then lays them out over the tenant's types. With
    // types 1 and 2 and prices of 5.5 for type 2 and 3 for type 9, the result is 0 for "1" and 5.5
    // for "2"; type 9 is dropped.
    QMap<QString, Num> given;
    const Json& prices = Parse::member(variable, "prices");
    if (prices.is_array()) {
        for (const Json& price : prices) {
            const Json& typeId = Parse::member(price, "tenant_price_type_id");
            if (!price.is_object() || typeId.is_null()) continue;
            // A type listed twice keeps its last price, since insert replaces the earlier one.
            given.insert(Field::textForm(typeId),
                         Parse::toNumOrZero(Parse::member(price, "price")));
        }
    }
    QMap<QString, Num> out;
    for (const TenantPriceTypeItem& type : priceTypes) {
        const QString key = QString::number(type.id);
        out.insert(key, given.value(key, Num(0)));
    }
    return out;
}

std::optional<QString> formatDateToInputDate(const Json& value) {
    if (value.is_null()) return std::nullopt;
    const QString text = Field::textForm(value).trimmed();
    // Tries the forms from the fullest to the plainest: with milliseconds, without them, then a
    // bare date.
    QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dateTime.isValid()) dateTime = QDateTime::fromString(text, Qt::ISODate);
    // Takes the date as written, without converting to local time: "2025-06-30T23:30:00Z" gives
    // 2025-06-30 in any time zone.
    QDate date = dateTime.isValid() ? dateTime.date() : QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        // "2025-06-30 10:00:00" is a date-time as the cloud also writes it.
        dateTime = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')),
                                         Qt::ISODate);
        date = dateTime.date();
    }
    if (!date.isValid()) return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

Json formatProductDataForSubmit(const ProductFormData& form) {
    // A row without names of its own is named after the unit, in each
    // language by the unit's name in it.
    const QString unitAr = form.unit ? form.unit->nameFor(AppLocale::ar) : QString();
    const QString unitEn = form.unit ? form.unit->nameFor(AppLocale::en) : QString();
    Json variables = Json::array();
    // Writes one entry for each combination of variant, branch and row: a variant with two
    // branches and one row gives two entries that differ only in the branch.
    for (const ProductFormVariant& variant : form.variants) {
        for (const LabelValue& branch : variant.branches) {
            for (const ProductFormQuantity& row : variant.quantities) {
                Json prices = Json::array();
                // Walks the form's price types, not the row's map, so each type is submitted, with
                // 0 where the row has no price. The type id goes out as text.
                for (const TenantPriceTypeItem& type : form.tenantPriceTypes) {
                    const QString key = QString::number(type.id);
                    prices.push_back(Json{{"tenant_price_type_id", key.toStdString()},
                                          {"price", row.prices.value(key, Num(0))}});
                }
                Json entry = Json::object();
                entry["branch_id"] = branch.value;
                entry["name_ar"] = (row.nameAr.isEmpty() ? unitAr : row.nameAr).toStdString();
                entry["name_en"] = (row.nameEn.isEmpty() ? unitEn : row.nameEn).toStdString();
                entry["expiry_date"] =
                    variant.expiryDate.isEmpty() ? Json() : Json(variant.expiryDate.toStdString());
                entry["stock_quantity"] = ProductInput::stockQuantity(row.stockQuantity);
                entry["purchase_price"] = row.purchasePrice;
                entry["min_sale_price"] = row.minSalePrice;
                // The array can be moved away because the next row starts a new one.
                entry["prices"] = std::move(prices);
                variables.push_back(std::move(entry));
            }
        }
    }
    Json body = Json::object();
    body["name_ar"] = form.nameAr.toStdString();
    body["name_en"] = form.nameEn.toStdString();
    body["description"] = form.description.toStdString();
    body["sku"] = form.sku.toStdString();
    body["barcode"] = form.barcode.toStdString();
    body["is_multivariate"] = form.isMultivariate;
    body["type"] = form.type.toStdString();
    body["category_id"] = choiceId(form.category);
    body["unit_measure_id"] = choiceId(form.unit);
    body["brand_id"] = choiceId(form.brand);
    body["is_weighted"] = form.isWeighted;
    body["is_stocked"] = form.isStocked;
    body["is_sold_when_out_of_stock"] = form.isSoldWhenOutOfStock;
    body["is_available_for_purchase"] = form.isAvailableForPurchase;
    body["is_available_for_sale"] = form.isAvailableForSale;
    body["is_purchased_as_bundle"] = form.isPurchasedAsBundle;
    body["is_sold_as_bundle"] = form.isSoldAsBundle;
    body["bundle_units_count"] = form.bundleUnitsCount;
    // An empty bundle barcode is submitted as null, while an empty sku or barcode above goes out
    // as empty text.
    body["bundle_barcode"] =
        form.bundleBarcode.isEmpty() ? Json() : Json(form.bundleBarcode.toStdString());
    body["is_taxable"] = form.isTaxable;
    body["tax_inclusive"] = form.taxInclusive;
    body["is_tobacco_taxable"] = form.isTobaccoTaxable;
    body["tax"] = form.tax;
    body["tobacco_tax"] = form.tobaccoTax;
    body["variables"] = std::move(variables);
    return body;
}

namespace ProductInput {

// Keeps the characters from space to tilde and drops the rest, tabs and line breaks included:
// "Café 5" becomes "Caf 5".
QString printableAscii(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) out.append(c);
    }
    return out;
}

QString digits(const QString& text) {
    QString out;
    for (QChar c : text) {
        // Compares with '0' to '9' because QChar::isDigit would also accept digits of other
        // scripts, such as the Arabic-Indic ones.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    }
    return out;
}

QString barcode(const QString& text) {
    // Strips first and cuts afterwards, so separators do not use up the nine places:
    // "12-3456789012" gives "123456789".
    return digits(text).left(9);
}

qint64 bundleUnitsCount(const QString& text) {
    // Same limits as for a loaded product, so typing 0 gives 1.
    return clampBundleUnits(Parse::toIntOrZero(Json(text.toStdString())));
}

Num number(const QString& text) {
    return Parse::toNumOrZero(Json(text.toStdString()));
}

Num stockQuantity(const QString& text) {
    // Trims the typed text first, so " 12 " is read as 12.
    return number(text.trimmed());
}

}  // namespace ProductInput
