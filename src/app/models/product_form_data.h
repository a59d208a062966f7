#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "helper/app_locale.h"
#include "helper/json.h"
#include "helper/num.h"

// A choice of a drop-down list: the name shown and the id.
struct LabelValue {
    QString label{};
    qint64 value = 0;
    // The record's own names where the cloud gave them (a category, a unit,
    // a brand); empty for a choice of one name (a branch).
    QString nameAr{};
    QString nameEn{};

    // The record's name in `locale` where it has one there, else `label`:
    // what a list shows in that language and what a record saved from the
    // choice takes as its name in it.
    QString nameFor(AppLocale locale) const;
    // The name in the interface language.
    QString shown() const { return nameFor(currentAppLocale()); }

    bool operator==(const LabelValue&) const = default;
};

// A price type a price can be entered for on the product form.
class TenantPriceTypeItem {
public:
    qint64 id = 0;
    QString nameAr{};
    QString nameEn{};

    // Lenient; missing or null names read as empty.
    static TenantPriceTypeItem fromJson(const Json& map);

    bool operator==(const TenantPriceTypeItem&) const = default;
};

// A random version-4 UUID without braces.
QString newFormId();

// One quantity row of a variant: the names, stock and prices of one variable.
class ProductFormQuantity {
public:
    QString id = newFormId();
    // Empty names make the request use the unit's label.
    QString nameAr{};
    QString nameEn{};
    // As typed.
    QString stockQuantity{};
    Num purchasePrice{};
    Num minSalePrice{};
    // Keyed by the decimal text of the price type's id.
    QMap<QString, Num> prices{};

    struct Changes {
        std::optional<QString> id{};
        std::optional<QString> nameAr{};
        std::optional<QString> nameEn{};
        std::optional<QString> stockQuantity{};
        std::optional<Num> purchasePrice{};
        std::optional<Num> minSalePrice{};
        std::optional<QMap<QString, Num>> prices{};
    };
    ProductFormQuantity copyWith(const Changes& c) const;

    bool operator==(const ProductFormQuantity&) const = default;
};

// The branches a variant is created in, its expiry date and its rows.
class ProductFormVariant {
public:
    QString id = newFormId();
    QList<LabelValue> branches{};
    // As typed.
    QString expiryDate{};
    QList<ProductFormQuantity> quantities = {ProductFormQuantity()};

    struct Changes {
        std::optional<QString> id{};
        std::optional<QList<LabelValue>> branches{};
        std::optional<QString> expiryDate{};
        std::optional<QList<ProductFormQuantity>> quantities{};
    };
    ProductFormVariant copyWith(const Changes& c) const;

    bool operator==(const ProductFormVariant&) const = default;
};

// The whole content of the product form, replaced by a changed copy at every
// edit. copyWith cannot clear category, unit or brand, and keeps type.
class ProductFormData {
public:
    QString type = QStringLiteral("primary");
    QString nameAr{};
    QString nameEn{};
    QString description{};
    QString sku{};
    QString barcode{};
    std::optional<LabelValue> category{};
    std::optional<LabelValue> unit{};
    std::optional<LabelValue> brand{};
    bool isWeighted = false;
    bool isMultivariate = false;
    bool isStocked = false;
    bool isSoldWhenOutOfStock = true;
    bool isAvailableForPurchase = true;
    bool isAvailableForSale = true;
    bool isPurchasedAsBundle = false;
    bool isSoldAsBundle = false;
    qint64 bundleUnitsCount = 1;
    QString bundleBarcode{};
    bool isTaxable = false;
    bool taxInclusive = false;
    bool isTobaccoTaxable = false;
    Num tax{};
    Num tobaccoTax{};
    QList<TenantPriceTypeItem> tenantPriceTypes{};
    QList<ProductFormVariant> variants = {ProductFormVariant()};

    struct Changes {
        std::optional<QString> nameAr{};
        std::optional<QString> nameEn{};
        std::optional<QString> description{};
        std::optional<QString> sku{};
        std::optional<QString> barcode{};
        std::optional<LabelValue> category{};
        std::optional<LabelValue> unit{};
        std::optional<LabelValue> brand{};
        std::optional<bool> isWeighted{};
        std::optional<bool> isMultivariate{};
        std::optional<bool> isStocked{};
        std::optional<bool> isSoldWhenOutOfStock{};
        std::optional<bool> isAvailableForPurchase{};
        std::optional<bool> isAvailableForSale{};
        std::optional<bool> isPurchasedAsBundle{};
        std::optional<bool> isSoldAsBundle{};
        std::optional<qint64> bundleUnitsCount{};
        std::optional<QString> bundleBarcode{};
        std::optional<bool> isTaxable{};
        std::optional<bool> taxInclusive{};
        std::optional<bool> isTobaccoTaxable{};
        std::optional<Num> tax{};
        std::optional<Num> tobaccoTax{};
        std::optional<QList<TenantPriceTypeItem>> tenantPriceTypes{};
        std::optional<QList<ProductFormVariant>> variants{};
    };
    ProductFormData copyWith(const Changes& c) const;

    bool operator==(const ProductFormData&) const = default;
};
