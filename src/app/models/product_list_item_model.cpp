/*
 * Builds product list rows from query results and derives what the list shows: names, total stock
 * and prices. Prices are worked out on each call from the product's variables and the settings
 * passed in, so nothing here needs refreshing when the settings change. It also reads the category
 * entries with their product counts.
 */
#include "app/models/product_list_item_model.h"

#include <algorithm>

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "app/models/local_setting_model.h"
#include "helper/parse.h"

ProductListItemModel ProductListItemModel::fromQueryRow(const Json& row,
                                                        QList<ProductVariableModel> vars) {
    // The same row feeds the product and the four joined name columns, so the query must give
    // those columns names that differ from the product's own name_ar and name_en.
    return {ProductModel::fromJson(row, std::move(vars)),
            Field::textFormOrEmpty(row, "category_name_ar"),
            Field::textFormOrEmpty(row, "category_name_en"),
            Field::textFormOrEmpty(row, "unit_name_ar"),
            Field::textFormOrEmpty(row, "unit_name_en")};
}

QString ProductListItemModel::categoryName(AppLocale locale) const {
    return nameInOrArabic(locale, categoryNameAr, categoryNameEn);
}

QString ProductListItemModel::categoryName() const {
    return categoryName(currentAppLocale());
}

QString ProductListItemModel::unitName(AppLocale locale) const {
    return nameInOrArabic(locale, unitNameAr, unitNameEn);
}

QString ProductListItemModel::unitName() const {
    return unitName(currentAppLocale());
}

Num ProductListItemModel::totalQuantity() const {
    Num sum(0);
    // Variables are added without regard to sign, so a negative stock lowers the total; no
    // variables give 0.
    for (const auto& v : product.vars) sum += v.stockQuantity;
    return sum;
}

double ProductListItemModel::singlePrice(const LocalSettingModel& settings) const {
    // first() must not be called on an empty list.
    if (product.vars.isEmpty()) return 0;
    return product.vars.first().selectedPriceDetails(settings).totalPrice;
}

std::pair<double, double> ProductListItemModel::priceRange(
    const LocalSettingModel& settings) const {
    // Stays empty until a usable price turns up, so that 0 is never taken for the lowest price.
    std::optional<std::pair<double, double>> range;
    for (const auto& v : product.vars) {
        const double total = v.selectedPriceDetails(settings).totalPrice;
        // Written as a negation so that NaN is skipped too. Totals of 0, 15 and 9 skip the first,
        // start the range at (15, 15) and end at (9, 15).
        if (!(total > 0)) continue;
        if (!range) range = {total, total};
        range->first = std::min(range->first, total);
        range->second = std::max(range->second, total);
    }
    return range.value_or(std::pair<double, double>{0, 0});
}

CategoryWithProductCount CategoryWithProductCount::fromJson(const Json& row) {
    return {Field::integer(row, "category_id"), Field::text(row, "name_ar"),
            Field::text(row, "name_en"), Field::integer(row, "product_count")};
}

QString CategoryWithProductCount::name(AppLocale locale) const {
    // Uses nameIn(), whereas the category name of a list row goes through nameInOrArabic().
    return nameIn(locale, nameAr, nameEn);
}

QString CategoryWithProductCount::name() const {
    return name(currentAppLocale());
}
