#pragma once

#include <QString>
#include <utility>

#include "app/models/product_model.h"
#include "helper/app_locale.h"
#include "helper/json.h"
#include "helper/num.h"

class LocalSettingModel;

// One row of the products list: the product with its variables and the names
// of its category and unit (empty when it has none).
class ProductListItemModel {
public:
    ProductModel product{};
    QString categoryNameAr{};
    QString categoryNameEn{};
    QString unitNameAr{};
    QString unitNameEn{};

    static ProductListItemModel fromQueryRow(const Json& row, QList<ProductVariableModel> vars);

    QString name(AppLocale locale) const { return product.name(locale); }
    QString name() const { return product.name(); }
    QString categoryName(AppLocale locale) const;
    QString categoryName() const;
    QString unitName(AppLocale locale) const;
    QString unitName() const;

    Num totalQuantity() const;
    // The first variable's total under the device's price type; 0 without one.
    double singlePrice(const LocalSettingModel& settings) const;
    // Lowest and highest total above 0; (0, 0) when there is none.
    std::pair<double, double> priceRange(const LocalSettingModel& settings) const;
};

// One category chip of the point of sale.
class CategoryWithProductCount {
public:
    qint64 categoryId = 0;
    QString nameAr{};
    QString nameEn{};
    qint64 productCount = 0;

    // Strict.
    static CategoryWithProductCount fromJson(const Json& row);

    // No fallback to the other language.
    QString name(AppLocale locale) const;
    QString name() const;

    bool operator==(const CategoryWithProductCount&) const = default;
};
