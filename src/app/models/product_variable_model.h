#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/price_details_model.h"
#include "app/models/variable_price_detail.h"
#include "helper/app_locale.h"
#include "helper/json.h"
#include "helper/num.h"

class LocalSettingModel;

// One sellable form of a product in one branch, with its stock, taxes and
// prices per price type.
class ProductVariableModel {
public:
    qint64 id = 0;
    qint64 productId = 0;
    qint64 branchId = 0;
    QString nameAr{};
    QString nameEn{};
    std::optional<QDateTime> expiryDate{};
    Num stockQuantity{};
    Num minSalePrice{};
    Num purchasePrice{};
    bool isTaxable = false;
    bool taxInclusive = false;
    bool isTobaccoTaxable = false;
    // Rates in percent; 0 or less means the default rate.
    Num tax{};
    Num tobaccoTax{};
    QList<VariablePriceDetail> priceDetails{};
    // The "price_with_out_any_tax" of "min_price_details": the base price
    // when no price type matches.
    Num minPrice{};
    // Typed by hand on a quotation line; overrides every price type.
    std::optional<Num> customPriceWithOutAnyTax{};

    // Lenient. Takes a database row (price lists as JSON text), a cloud
    // record, or the map of a document line (a list and a map).
    static ProductVariableModel fromJson(const Json& map);
    Json toJson() const;

    // Replaces the custom price; none clears it.
    ProductVariableModel copyWith(std::optional<Num> customPriceWithOutAnyTax) const;

    QString name(AppLocale locale) const;
    QString name() const;

    // The custom price, else the first detail with this key (or, for
    // "default_price", the first one marked default), else the minimum price.
    PriceDetailsModel priceByKey(const QString& key) const;
    // Under the device's selected price type.
    PriceDetailsModel selectedPriceDetails(const LocalSettingModel& settings) const;

    bool operator==(const ProductVariableModel&) const = default;
};

// The key that stands for the tenant's default price type.
inline const QString kDefaultPriceKey = QStringLiteral("default_price");
