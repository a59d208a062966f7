#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "app/models/product_form_data.h"
#include "helper/json.h"
#include "helper/num.h"

// The choice lists of the product form.
struct ProductFormLists {
    QList<LabelValue> categories;
    QList<LabelValue> brands;
    QList<LabelValue> unitMeasures;
    // The signed-in employee's active branches.
    QList<LabelValue> branches;

    bool operator==(const ProductFormLists&) const = default;
};

// The tenant's two tax features. Only an explicit boolean false in the
// defaults turns one off, so a tenant that never sent them keeps both.
struct ProductTaxFeatures {
    bool productTax = true;
    bool tobaccoTax = true;

    static ProductTaxFeatures fromDefaults(const Json& defaults);
    bool operator==(const ProductTaxFeatures&) const = default;
};

// One choice per cloud map: label from "name", else "name_ar", else
// "name_en" (the first present and not null), else empty; value the lenient
// integer of "id". A missing list, or one that is not a list, gives none.
QList<LabelValue> parseDropList(const Json& list);

// The relation's name in the interface language, falling back to "name".
QString langName(const Json& map);
// None when the map or its "id" is missing or null.
std::optional<LabelValue> dropFromRelation(const Json& map);
// The defaults' "tenant_price_types" in their order.
QList<TenantPriceTypeItem> priceTypesFromDefaults(const Json& defaults);

// A new form takes every default; an edited one only the price types.
ProductFormData applyDefaultsToForm(const ProductFormData& form, const Json& defaults,
                                    bool isEditing);
// A new product's first variant starts in every given branch.
ProductFormData applyCreateVariantDefaults(const ProductFormData& form,
                                           const QList<LabelValue>& branches);
// Clears what a feature the tenant has off, or an untaxed product, may not hold.
ProductFormData enforceTaxFeatureFlags(const ProductFormData& form, ProductTaxFeatures features);

ProductFormData productFormFromApi(const Json& product,
                                   const QList<TenantPriceTypeItem>& priceTypes);
// One variant per stored variable, each with its one branch and one row.
QList<ProductFormVariant> transformApiVariables(const Json& variables,
                                                const QList<TenantPriceTypeItem>& priceTypes);
// Exactly one price per price type of the form, 0 where the variable has none.
QMap<QString, Num> buildPricesMap(const Json& variable,
                                  const QList<TenantPriceTypeItem>& priceTypes);
// The year-month-day of a date-time text as written; none when unreadable.
std::optional<QString> formatDateToInputDate(const Json& value);

// The create and update body, keys in the cloud's expected order. Every
// variant is sent once per branch and row; form ids never leave the form.
Json formatProductDataForSubmit(const ProductFormData& form);

// Input rules of the form's fields.
namespace ProductInput {
// Printable ASCII only (English name, SKU).
QString printableAscii(const QString& text);
// Digits only, at most the first 9.
QString barcode(const QString& text);
// Digits only.
QString digits(const QString& text);
// Read as an integer (0 when unreadable), kept within 1 to 999999.
qint64 bundleUnitsCount(const QString& text);
// Read as a number; 0 when empty or unreadable.
Num number(const QString& text);
// A stock text as sent: integer text as an integer, number text as a real, else 0.
Num stockQuantity(const QString& text);
}  // namespace ProductInput
