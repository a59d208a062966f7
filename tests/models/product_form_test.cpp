/*
 * Checks the data behind the product form: the values a new form starts with, the ids it generates
 * and what copyWith keeps. A form owns variants and each variant owns quantity rows; a new form
 * already has one of each, with a fresh id on both. The copy tests fix the difference between a
 * field that is not given and one given as empty. The last test covers the lenient reading of a
 * tenant price type.
 */
#include <gtest/gtest.h>

#include <QUuid>

#include "app/models/product_form_data.h"
#include "model_test_helpers.h"

using test::j;

namespace {

// QUuid turns malformed text into a null id, so the first check rejects bad text and the second
// rejects ids that are not random ones.
bool isV4(const QString& id) {
    QUuid uuid(id);
    return !uuid.isNull() && uuid.version() == QUuid::Random;
}

TEST(ProductFormData, NewForm) {
    ProductFormData form;
    EXPECT_EQ(form.type, "primary");
    EXPECT_EQ(form.nameAr, "");
    EXPECT_FALSE(form.category || form.unit || form.brand);
    EXPECT_TRUE(form.isSoldWhenOutOfStock);
    EXPECT_TRUE(form.isAvailableForPurchase);
    EXPECT_TRUE(form.isAvailableForSale);
    EXPECT_FALSE(form.isWeighted || form.isStocked || form.isTaxable || form.isTobaccoTaxable);
    EXPECT_EQ(form.bundleUnitsCount, 1);
    EXPECT_EQ(form.tax, Num(0));
    EXPECT_TRUE(form.tenantPriceTypes.isEmpty());
    // The form starts with one variant holding one quantity row, and the references below depend
    // on both being there.
    ASSERT_EQ(form.variants.size(), 1);
    const auto& variant = form.variants[0];
    EXPECT_TRUE(isV4(variant.id));
    EXPECT_TRUE(variant.branches.isEmpty());
    EXPECT_EQ(variant.expiryDate, "");
    ASSERT_EQ(variant.quantities.size(), 1);
    const auto& row = variant.quantities[0];
    EXPECT_TRUE(isV4(row.id));
    EXPECT_EQ(row.stockQuantity, "");
    EXPECT_EQ(row.purchasePrice, Num(0));
    EXPECT_TRUE(row.prices.isEmpty());
}

TEST(ProductFormData, EveryNewFormHasFreshIds) {
    ProductFormData a, b;
    // Ids must be generated for each object. A shared default would make variants of different
    // forms, or a variant and its row, look the same.
    EXPECT_NE(a.variants[0].id, b.variants[0].id);
    EXPECT_NE(a.variants[0].quantities[0].id, b.variants[0].quantities[0].id);
    EXPECT_NE(a.variants[0].id, a.variants[0].quantities[0].id);
}

TEST(ProductFormData, CopyWithKeepsTypeAndElements) {
    ProductFormData form{.type = "service", .category = LabelValue{"Drinks", 2}};
    auto named = form.copyWith({.nameAr = "قهوة"});
    EXPECT_EQ(named.nameAr, "قهوة");
    EXPECT_EQ(named.type, "service");
    EXPECT_EQ(named.category, (LabelValue{"Drinks", 2}));
    EXPECT_EQ(named.variants, form.variants);
    // nullopt means "not given" to copyWith, so it cannot be used to clear a category.
    EXPECT_EQ(named.copyWith({.category = std::nullopt}).category, form.category);

    const auto& variant = form.variants[0];
    // An empty list is a given value and does replace the branches, unlike leaving the field out.
    auto noBranches = variant.copyWith({.branches = QList<LabelValue>{}});
    EXPECT_TRUE(noBranches.branches.isEmpty());
    auto withBranch = variant.copyWith({.branches = QList<LabelValue>{{"Main", 1}}});
    EXPECT_EQ(withBranch.copyWith({.expiryDate = "2026-01-31"}).branches, withBranch.branches);
    EXPECT_EQ(withBranch.id, variant.id);

    auto row = variant.quantities[0].copyWith({.prices = QMap<QString, Num>{{"3", Num(9.5)}}});
    // Changing the name must not drop the price map, whose keys are text such as "3".
    EXPECT_EQ(row.copyWith({.nameEn = "Large"}).prices.value("3"), Num(9.5));
}

TEST(TenantPriceTypeItem, Lenient) {
    // A null name becomes empty here, where PriceTypeModel turns a null key into "null". A number
    // is turned into text, and an id that is not numeric does not throw.
    auto item = TenantPriceTypeItem::fromJson(j(R"({"id":"3","name_ar":"جملة","name_en":null})"));
    EXPECT_EQ(item.id, 3);
    EXPECT_EQ(item.nameAr, "جملة");
    EXPECT_EQ(item.nameEn, "");
    EXPECT_EQ(TenantPriceTypeItem::fromJson(j(R"({"id":"x","name_en":7})")).nameEn, "7");
}

}  // namespace
