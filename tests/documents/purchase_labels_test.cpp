/*
 * Checks that barcode label pages come out the same whether they are built from purchase lines or
 * from product and variable pairs, with the number of copies looked up by line id.
 */
#include <gtest/gtest.h>

#include "app/models/local_setting_model.h"
#include "app/models/purchase_item_labels.h"
#include "document_test_helpers.h"

namespace {

PurchaseItemDto line(const Json& variable, const char* barcode) {
    Json map;
    map["product"] = test::productMap();
    map["product"]["barcode"] = barcode;
    map["variable"] = variable;
    map["local_id"] = 1;
    map["quantity"] = 3;
    return PurchaseItemDto::fromJson(map);
}

TEST(PurchaseItemLabels, SamePagesAsProductVariablePairs) {
    test::LocaleScope en(AppLocale::en);
    LocalSettingModel settings;
    settings.selectedPriceTypeKey = "retail";
    Json other = test::variableMap(20.5);
    // The three lines share one product, so the variable ids must differ to give each line its own
    // entry in counts.
    other["id"] = 41;
    Json blank = test::variableMap();
    blank["id"] = 42;
    const QList<PurchaseItemDto> lines{line(test::variableMap(20), " 6281 "),
                                       line(other, "7001"), line(blank, "   ")};
    QList<std::pair<ProductModel, ProductVariableModel>> pairs;
    for (const auto& l : lines) pairs.append({l.product, l.variable});
    const QHash<QString, qint64> counts{{lines[0].id(), 2}, {lines[1].id(), 1}, {lines[2].id(), 5}};

    const auto fromLines = buildPurchaseBarcodeLabels(lines, counts, "SAR", settings);
    const auto fromPairs = buildPurchaseBarcodeLabels(pairs, counts, "SAR", settings);
    // Two copies of the first line and one of the second make 3 pages; the five asked for the
    // blank barcode add none.
    ASSERT_EQ(fromLines.pages.size(), 3);
    EXPECT_EQ(fromLines.pages, fromPairs.pages);
    // A whole price is printed without decimals, any other with two.
    EXPECT_EQ(fromLines.pages[0].priceText, "20 SAR");
    EXPECT_EQ(fromLines.pages[2].priceText, "20.50 SAR");
    // Lines without a count get no label.
    EXPECT_TRUE(buildPurchaseBarcodeLabels(lines, {}, "SAR", settings).isEmpty());
}

}  // namespace
