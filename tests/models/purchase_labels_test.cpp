/*
 * Checks how purchase lines and a count per line become barcode label pages. A table of cases runs
 * single lines through the builder and covers the counts and barcodes that give no page, the
 * number of copies, the title and the price text. Two plain tests then cover what one
 * default-priced line can't show: how counts are matched to several lines, and how the device's
 * price type and the tax change the price.
 */
#include <gtest/gtest.h>

#include "app/models/local_setting_model.h"
#include "app/models/purchase_barcode_labels.h"
#include "model_test_helpers.h"

namespace {

using Line = std::pair<ProductModel, ProductVariableModel>;

// An untaxed line priced at `price` under "default_price".
Line makeLine(qint64 productId, qint64 varId, const char* barcode, const char* productName,
              const char* variableName, double price) {
    ProductModel p;
    p.id = productId;
    p.barcode = barcode;
    p.nameAr = productName;
    ProductVariableModel v;
    v.id = varId;
    v.nameAr = variableName;
    VariablePriceDetail d;
    d.key = "retail";
    d.isDefault = true;
    d.priceWithOutAnyTax = Num(price);
    v.priceDetails = {d};
    return {p, v};
}

struct LabelCase {
    const char* name;
    Line line;
    std::optional<qint64> count;  // none: no entry for the line
    // Zero means no label is expected; the loop over the pages then never runs, so title and price
    // text stay empty in those cases.
    int pages;
    QString title;
    QString priceText;
};

class PurchaseLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PurchaseLabels, Pages) {
    // makeLine fills only the Arabic names, so the expected titles need the Arabic locale.
    test::LocaleScope ar(AppLocale::ar);
    const auto& c = GetParam();
    QHash<QString, qint64> counts;
    // With no count the hash stays empty, which tests a missing entry apart from a stored 0.
    if (c.count) counts.insert(purchaseLabelKey(c.line.first, c.line.second), *c.count);
    auto result = buildPurchaseBarcodeLabels({c.line}, counts, "SAR", LocalSettingModel{});
    ASSERT_EQ(result.pages.size(), c.pages);
    EXPECT_EQ(result.isEmpty(), c.pages == 0);
    for (const auto& page : result.pages) {
        // Copies of one line must be identical, so a count of 3 gives the same page three times.
        EXPECT_EQ(page, result.pages.first());
        EXPECT_EQ(page.title, c.title);
        EXPECT_EQ(page.barcodeValue, c.line.first.barcode.trimmed());
        EXPECT_EQ(page.priceText, c.priceText);
    }
}

// The price text drops the decimals of a whole price (20 gives "20 SAR") and shows two otherwise
// (20.5 gives "20.50 SAR"). A variable name that is empty or equals the product's is left out of
// the title.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseLabels,
    ::testing::Values(
        LabelCase{"SpacesBarcode", makeLine(1, 2, "   ", "قهوة", "كبير", 20), 3, 0, {}, {}},
        LabelCase{"CountZero", makeLine(1, 2, "628", "قهوة", "كبير", 20), 0, 0, {}, {}},
        LabelCase{"CountNegative", makeLine(1, 2, "628", "قهوة", "كبير", 20), -1, 0, {}, {}},
        LabelCase{
            "CountMissing", makeLine(1, 2, "628", "قهوة", "كبير", 20), std::nullopt, 0, {}, {}},
        LabelCase{"ThreeCopies", makeLine(1, 2, " 628 ", "قهوة", "كبير", 20), 3, 3, "قهوة - كبير",
                  "20 SAR"},
        LabelCase{"SameName", makeLine(1, 2, "628", "قهوة", "قهوة", 20.5), 1, 1, "قهوة",
                  "20.50 SAR"},
        LabelCase{"EmptyVariableName", makeLine(1, 2, "628", "قهوة", "", 20), 1, 1, "قهوة",
                  "20 SAR"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counts are given in the reverse order of the lines, yet pages must follow the lines: one
// page of "111" at index 0, then two of "222" at 1 and 2.
TEST(PurchaseLabels, KeysLinesByProductAndVariable) {
    Line a = makeLine(15, 40, "111", "أ", "", 1);
    Line b = makeLine(15, 41, "222", "ب", "", 1);
    auto result = buildPurchaseBarcodeLabels({a, b}, {{"15_41", 2}, {"15_40", 1}}, "SAR", {});
    ASSERT_EQ(result.pages.size(), 3);
    EXPECT_EQ(result.pages[0].barcodeValue, "111");
    EXPECT_EQ(result.pages[2].barcodeValue, "222");
    EXPECT_TRUE(buildPurchaseBarcodeLabels({}, {}, "SAR", {}).isEmpty());
}

// The device key "vip" picks 10 over the default 20, and the taxable flag adds 15 %: 10 + 1.50 =
// 11.50. No rate is set on the line here.
TEST(PurchaseLabels, PricedUnderTheDevicePriceType) {
    Line line = makeLine(1, 2, "628", "قهوة", "", 20);
    VariablePriceDetail vip;
    vip.key = "vip";
    vip.priceWithOutAnyTax = Num(10);
    line.second.priceDetails.append(vip);
    line.second.isTaxable = true;
    LocalSettingModel settings;
    settings.selectedPriceTypeKey = "vip";
    auto result = buildPurchaseBarcodeLabels({line}, {{"1_2", 1}}, "ر.س", settings);
    EXPECT_EQ(result.pages[0].priceText, "11.50 ر.س");
}

}  // namespace
