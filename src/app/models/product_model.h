#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/models/product_variable_model.h"
#include "helper/app_locale.h"
#include "helper/json.h"
#include "helper/num.h"

// What is common to all sellable forms of a product. Prices come from the
// variables' own tax fields, not from these.
class ProductModel {
public:
    qint64 id = 0;
    QString nameAr{};
    QString nameEn{};
    QString description{};
    QString sku{};
    QString barcode{};
    // Line names then carry the variable's name.
    bool isMultivariate = false;
    std::optional<QString> image{};
    QString type{};
    qint64 categoryId = 0;
    qint64 unitMeasureId = 0;
    std::optional<qint64> brandId{};
    bool isWeighted = false;
    bool isStocked = false;
    bool isSoldWhenOutOfStock = false;
    bool isAvailableForPurchase = false;
    bool isAvailableForSale = false;
    bool isPurchasedAsBundle = false;
    bool isSoldAsBundle = false;
    qint64 bundleUnitsCount = 0;
    std::optional<QString> bundleBarcode{};
    bool isTaxable = false;
    bool taxInclusive = false;
    bool isTobaccoTaxable = false;
    Num tax{};
    Num tobaccoTax{};
    // Only when the caller supplies them; not part of the JSON form.
    QList<ProductVariableModel> vars{};

    // Lenient; a missing or null text reads as "null".
    static ProductModel fromJson(const Json& map, QList<ProductVariableModel> vars = {});
    // 25 keys, without the id and the variables: document lines keep the
    // product id in a field of their own.
    Json toJson() const;
    // For logs.
    QString toString() const;

    QString name(AppLocale locale) const;
    QString name() const;

    bool operator==(const ProductModel&) const = default;
};
