/*
 * Supports the product form: names for drop-down choices, fresh row ids, reading of price types,
 * and changed copies of the form's nested state. An edit works from the inside out: copy the
 * quantity row, put it in a new quantities list for the variant, then put that variant in a new
 * variants list for the form. The copyWith() methods overwrite just the fields that were given.
 */
#include "app/models/product_form_data.h"

#include <QUuid>

#include "app/models/copy_with.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

QString LabelValue::nameFor(AppLocale locale) const {
    // Every locale other than ar takes the English name. An empty name falls back to the label,
    // never to the other language.
    const QString& own = locale == AppLocale::ar ? nameAr : nameEn;
    return own.isEmpty() ? label : own;
}

QString newFormId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TenantPriceTypeItem TenantPriceTypeItem::fromJson(const Json& map) {
    // The values fill the members in declaration order; swapping the two names would still
    // compile.
    return {Parse::toIntOrZero(Parse::member(map, "id")), Field::textFormOrEmpty(map, "name_ar"),
            Field::textFormOrEmpty(map, "name_en")};
}

// The copy keeps its id unless a new one is given, so duplicating a row needs a newFormId() in the
// changes.
ProductFormQuantity ProductFormQuantity::copyWith(const Changes& c) const {
    ProductFormQuantity out = *this;
    replaceIfGiven(out.id, c.id);
    replaceIfGiven(out.nameAr, c.nameAr);
    replaceIfGiven(out.nameEn, c.nameEn);
    replaceIfGiven(out.stockQuantity, c.stockQuantity);
    replaceIfGiven(out.purchasePrice, c.purchasePrice);
    replaceIfGiven(out.minSalePrice, c.minSalePrice);
    // The whole map is replaced, not merged: to change one price, pass all the others along with
    // it.
    replaceIfGiven(out.prices, c.prices);
    return out;
}

ProductFormVariant ProductFormVariant::copyWith(const Changes& c) const {
    ProductFormVariant out = *this;
    replaceIfGiven(out.id, c.id);
    replaceIfGiven(out.branches, c.branches);
    replaceIfGiven(out.expiryDate, c.expiryDate);
    // The list given here must hold the unchanged rows as well.
    replaceIfGiven(out.quantities, c.quantities);
    return out;
}

// A new form field needs a line here besides its entry in Changes; without it the edit is silently
// dropped. No field affects another: turning isTaxable off leaves tax as it was.
ProductFormData ProductFormData::copyWith(const Changes& c) const {
    ProductFormData out = *this;
    replaceIfGiven(out.nameAr, c.nameAr);
    replaceIfGiven(out.nameEn, c.nameEn);
    replaceIfGiven(out.description, c.description);
    replaceIfGiven(out.sku, c.sku);
    replaceIfGiven(out.barcode, c.barcode);
    replaceIfGiven(out.category, c.category);
    replaceIfGiven(out.unit, c.unit);
    replaceIfGiven(out.brand, c.brand);
    replaceIfGiven(out.isWeighted, c.isWeighted);
    replaceIfGiven(out.isMultivariate, c.isMultivariate);
    replaceIfGiven(out.isStocked, c.isStocked);
    replaceIfGiven(out.isSoldWhenOutOfStock, c.isSoldWhenOutOfStock);
    replaceIfGiven(out.isAvailableForPurchase, c.isAvailableForPurchase);
    replaceIfGiven(out.isAvailableForSale, c.isAvailableForSale);
    replaceIfGiven(out.isPurchasedAsBundle, c.isPurchasedAsBundle);
    replaceIfGiven(out.isSoldAsBundle, c.isSoldAsBundle);
    replaceIfGiven(out.bundleUnitsCount, c.bundleUnitsCount);
    replaceIfGiven(out.bundleBarcode, c.bundleBarcode);
    replaceIfGiven(out.isTaxable, c.isTaxable);
    replaceIfGiven(out.taxInclusive, c.taxInclusive);
    replaceIfGiven(out.isTobaccoTaxable, c.isTobaccoTaxable);
    replaceIfGiven(out.tax, c.tax);
    replaceIfGiven(out.tobaccoTax, c.tobaccoTax);
    replaceIfGiven(out.tenantPriceTypes, c.tenantPriceTypes);
    replaceIfGiven(out.variants, c.variants);
    return out;
}
