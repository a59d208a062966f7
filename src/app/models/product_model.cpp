/*
 * Maps a product between a database-style JSON row and the model, and prints it for reading. The
 * variables come from the caller and are not read from the row, nor are they written back.
 * toString() is built on toJson(), so the two share one field order that has to be kept in step.
 * Absent numbers and flags read as 0 and false, while image, brand and bundle barcode can stay
 * empty.
 */
#include "app/models/product_model.h"

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

// Takes the variables by value and moves them in at the end, so a caller that is done with its
// list can move it here and avoid a copy.
ProductModel ProductModel::fromJson(const Json& map, QList<ProductVariableModel> vars) {
    auto integer = [&](const char* key) { return Parse::toIntOrZero(Parse::member(map, key)); };
    // A missing flag reads as false, even for those that ProductFormData starts as true, such as
    // isAvailableForSale.
    auto flag = [&](const char* key) { return Parse::toBoolOrFalse(Parse::member(map, key)); };
    ProductModel p;
    p.id = integer("id");
    p.nameAr = Field::textForm(map, "name_ar");
    p.nameEn = Field::textForm(map, "name_en");
    p.description = Field::textForm(map, "description");
    p.sku = Field::textForm(map, "sku");
    p.barcode = Field::textForm(map, "barcode");
    p.isMultivariate = flag("is_multivariate");
    p.image = Field::optText(map, "image");
    p.type = Field::textForm(map, "type");
    // A missing category or unit becomes id 0, unlike the brand below.
    p.categoryId = integer("category_id");
    p.unitMeasureId = integer("unit_measure_id");
    // The check keeps "no brand" apart from a brand id. Without it, null would turn into 0 and
    // toJson() would write 0 instead of null. A value that is present but not a number still gives
    // 0.
    if (!Parse::member(map, "brand_id").is_null()) p.brandId = integer("brand_id");
    p.isWeighted = flag("is_weighted");
    p.isStocked = flag("is_stocked");
    p.isSoldWhenOutOfStock = flag("is_sold_when_out_of_stock");
    p.isAvailableForPurchase = flag("is_available_for_purchase");
    p.isAvailableForSale = flag("is_available_for_sale");
    p.isPurchasedAsBundle = flag("is_purchased_as_bundle");
    p.isSoldAsBundle = flag("is_sold_as_bundle");
    p.bundleUnitsCount = integer("bundle_units_count");
    p.bundleBarcode = Field::optText(map, "bundle_barcode");
    p.isTaxable = flag("is_taxable");
    p.taxInclusive = flag("tax_inclusive");
    p.isTobaccoTaxable = flag("is_tobacco_taxable");
    p.tax = Parse::toNumOrZero(Parse::member(map, "tax"));
    p.tobaccoTax = Parse::toNumOrZero(Parse::member(map, "tobacco_tax"));
    p.vars = std::move(vars);
    return p;
}

// Neither the id nor the variables are written, so a product read back from this map has id 0 and
// whatever variables the caller supplies.
Json ProductModel::toJson() const {
    return Json{{"name_ar", nameAr},
                {"name_en", nameEn},
                {"description", description},
                {"sku", sku},
                {"barcode", barcode},
                {"is_multivariate", isMultivariate},
                {"image", optionalJson(image)},
                {"type", type},
                {"category_id", categoryId},
                {"unit_measure_id", unitMeasureId},
                {"brand_id", optionalJson(brandId)},
                {"is_weighted", isWeighted},
                {"is_stocked", isStocked},
                {"is_sold_when_out_of_stock", isSoldWhenOutOfStock},
                {"is_available_for_purchase", isAvailableForPurchase},
                {"is_available_for_sale", isAvailableForSale},
                {"is_purchased_as_bundle", isPurchasedAsBundle},
                {"is_sold_as_bundle", isSoldAsBundle},
                {"bundle_units_count", bundleUnitsCount},
                {"bundle_barcode", optionalJson(bundleBarcode)},
                {"is_taxable", isTaxable},
                {"tax_inclusive", taxInclusive},
                {"is_tobacco_taxable", isTobaccoTaxable},
                {"tax", tax},
                {"tobacco_tax", tobaccoTax}};
}

// Gives one line of the form ProductModel(nameAr: ..., nameEn: ...) with the fields toJson()
// writes, so the id and the variables do not show up.
QString ProductModel::toString() const {
    // Labels are matched to values by position alone. There are 25 here for the 25 keys of
    // toJson(); a key added, removed or moved there needs the same change here.
    static const char* const labels[] = {"nameAr",
                                         "nameEn",
                                         "description",
                                         "sku",
                                         "barcode",
                                         "isMultivariate",
                                         "image",
                                         "type",
                                         "categoryId",
                                         "unitMeasureId",
                                         "brandId",
                                         "isWeighted",
                                         "isStocked",
                                         "isSoldWhenOutOfStock",
                                         "isAvailableForPurchase",
                                         "isAvailableForSale",
                                         "isPurchasedAsBundle",
                                         "isSoldAsBundle",
                                         "bundleUnitsCount",
                                         "bundleBarcode",
                                         "isTaxable",
                                         "taxInclusive",
                                         "isTobaccoTaxable",
                                         "tax",
                                         "tobaccoTax"};
    QStringList parts;
    const Json map = toJson();
    int i = 0;
    // The index has no bounds check, so more values than labels would read past the array. The
    // first value takes labels[0], nameAr, and the last takes labels[24], tobaccoTax.
    for (const auto& value : map)
        parts << QString::fromLatin1(labels[i++]) + QStringLiteral(": ") + Field::textForm(value);
    return QStringLiteral("ProductModel(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString ProductModel::name(AppLocale locale) const {
    // The name goes through nameInOrArabic(), as for price types, and ProductListItemModel::name()
    // passes it on unchanged.
    return nameInOrArabic(locale, nameAr, nameEn);
}
QString ProductModel::name() const {
    return name(currentAppLocale());
}
