/*
 * Covers products, their variables and the list item that shows both, from lenient row reading to
 * the prices displayed. A product is read from its own map while its variables are passed in
 * separately, and each variable carries the price details that its lookups use.
 * ProductListItemModel combines these with the price type chosen in the device settings to give a
 * single price, a range and a total quantity. Round trips through toJson show which values survive
 * and which the caller must put back.
 */
#include <gtest/gtest.h>

#include "app/models/local_setting_model.h"
#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "helper/model_error.h"
#include "model_test_helpers.h"

using test::j;

namespace {

// Mixes the forms a row may use: flags as 1, "1" or true, and numbers as text or as numbers.
// Reading it must bring them all to the same typed fields.
const char* kFullProduct = R"({"id":15,"name_ar":"قهوة","name_en":"Coffee","description":"d",
  "sku":"S1","barcode":"628","is_multivariate":1,"image":"img.png","type":"product",
  "category_id":"2","unit_measure_id":3,"brand_id":4,"is_weighted":"1","is_stocked":true,
  "is_sold_when_out_of_stock":0,"is_available_for_purchase":1,"is_available_for_sale":1,
  "is_purchased_as_bundle":0,"is_sold_as_bundle":0,"bundle_units_count":6,"bundle_barcode":null,
  "is_taxable":1,"tax_inclusive":0,"is_tobacco_taxable":0,"tax":15,"tobacco_tax":"12.5"})";

TEST(ProductModel, LenientReader) {
    auto p = ProductModel::fromJson(j(R"({"id":"15","name_ar":"قهوة","description":null})"));
    EXPECT_EQ(p.id, 15);
    // Null and missing texts both become the text "null", so checking for an empty description
    // does not detect a missing one.
    EXPECT_EQ(p.description, "null");
    EXPECT_EQ(p.nameEn, "null");
    EXPECT_EQ(ProductModel::fromJson(j("{}")).description, "null");
    EXPECT_EQ(ProductModel::fromJson(j(R"({"brand_id":"7"})")).brandId, 7);
    // An unreadable brand id gives 0, whereas null or a missing key gives no value. The two must
    // be told apart when testing whether a brand is set.
    EXPECT_EQ(ProductModel::fromJson(j(R"({"brand_id":"abc"})")).brandId, 0);
    EXPECT_EQ(ProductModel::fromJson(j(R"({"brand_id":null})")).brandId, std::nullopt);
    EXPECT_EQ(ProductModel::fromJson(j("{}")).brandId, std::nullopt);
    EXPECT_THROW(ProductModel::fromJson(j(R"({"image":5})")), ModelTypeError);
}

TEST(ProductModel, RoundTripLosesOnlyIdAndVariables) {
    auto p = ProductModel::fromJson(j(kFullProduct), {ProductVariableModel{.id = 40}});
    Json map = p.toJson();
    // The source map has 26 keys and only the id is dropped, which leaves 25.
    EXPECT_EQ(map.size(), 25u);
    EXPECT_FALSE(map.contains("id"));
    EXPECT_EQ(map.begin().key(), "name_ar");
    // The tobacco tax arrives as the text "12.5" and leaves as a number, while 15 stays an integer
    // and does not become 15.0.
    EXPECT_EQ(map["tobacco_tax"].dump(), "12.5");
    EXPECT_EQ(map["tax"].dump(), "15");
    auto back = ProductModel::fromJson(map);
    EXPECT_EQ(back.id, 0);
    EXPECT_TRUE(back.vars.isEmpty());
    // toJson carries neither the id nor the variables, so both are restored by hand before the
    // products can be equal.
    back.id = p.id;
    back.vars = p.vars;
    EXPECT_EQ(back, p);
}

TEST(ProductModel, TextFormFollowsTheJsonOrder) {
    auto text = ProductModel::fromJson(j(kFullProduct)).toString();
    EXPECT_TRUE(text.startsWith("ProductModel(nameAr: قهوة, nameEn: Coffee, description: d, "));
    EXPECT_TRUE(text.contains(", isMultivariate: true, image: img.png, "));
    EXPECT_TRUE(text.contains(", bundleBarcode: null, "));
    EXPECT_TRUE(text.endsWith(", tax: 15, tobaccoTax: 12.5)"));
    // The id is missing from the text form just as it is from the map.
    EXPECT_FALSE(text.contains("id: 15"));
}

TEST(ProductVariableModel, PriceListFallsBackToPrices) {
    const char* prices =
        R"([{"tenant_price_type_id":1,"price_type":{"key":"r"},"price_with_out_any_tax":9}])";
    // A null price_details lets the reader fall back to prices, which here holds the list as JSON
    // text.
    Json row{{"id", 1}, {"price_details", nullptr}, {"prices", prices}};
    EXPECT_EQ(ProductVariableModel::fromJson(row).priceDetails.size(), 1);
    // An empty list in text form counts as given, so the one entry in prices is not used.
    row["price_details"] = "[]";
    EXPECT_TRUE(ProductVariableModel::fromJson(row).priceDetails.isEmpty());
    row["price_details"] = j(prices);
    // Broken text in prices does no harm while price_details supplies the list.
    row["prices"] = "not json";
    EXPECT_EQ(ProductVariableModel::fromJson(row).priceDetails.size(), 1);
}

TEST(ProductVariableModel, ExpiryDateIsLenient) {
    EXPECT_EQ(ProductVariableModel::fromJson(j(R"({"expiry_date":"soon"})")).expiryDate,
              std::nullopt);
    EXPECT_EQ(ProductVariableModel::fromJson(j(R"({"expiry_date":""})")).expiryDate, std::nullopt);
    // A date without a time is read as midnight and written back with time and milliseconds.
    // Unreadable or empty text gives no date instead of an error.
    auto v = ProductVariableModel::fromJson(j(R"({"expiry_date":"2026-01-31"})"));
    ASSERT_TRUE(v.expiryDate);
    EXPECT_EQ(v.expiryDate->date(), QDate(2026, 1, 31));
    EXPECT_EQ(v.toJson()["expiry_date"], "2026-01-31T00:00:00.000");
}

TEST(ProductVariableModel, RoundTripFromRowAndFromItsOwnMap) {
    // In this row min_price_details and price_details are JSON text inside JSON, while toJson
    // writes them as nested values. The reader has to accept both forms for the round trip below
    // to hold.
    auto row = j(R"({"id":40,"product_id":15,"branch_id":"2","name_ar":"كبير","name_en":null,
      "expiry_date":"2026-01-31T10:20:30.400","stock_quantity":2.5,"min_sale_price":"3",
      "purchase_price":4,"is_taxable":1,"tax_inclusive":"0","is_tobacco_taxable":true,"tax":15,
      "tobacco_tax":0,"min_price_details":"{\"price_with_out_any_tax\":\"5.5\"}",
      "price_details":"[{\"tenant_price_type_id\":1,\"price_type\":{\"id\":1,\"key\":\"r\",\"is_default\":true},\"price_with_out_any_tax\":9}]"})");
    auto v = ProductVariableModel::fromJson(row);
    EXPECT_EQ(v.nameEn, "null");
    EXPECT_EQ(v.minPrice, Num(5.5));
    // Flags that arrive as 1, "0" and true all leave as booleans, and the text "3" leaves as the
    // number 3. Without a custom price its key is not written.
    EXPECT_EQ(
        dumpJson(v.toJson()),
        R"({"id":40,"product_id":15,"branch_id":2,"name_ar":"كبير","name_en":"null","expiry_date":"2026-01-31T10:20:30.400","stock_quantity":2.5,"min_sale_price":3,"purchase_price":4,"is_taxable":true,"tax_inclusive":false,"is_tobacco_taxable":true,"tax":15,"tobacco_tax":0,"min_price_details":{"price_with_out_any_tax":5.5},"price_details":[{"tenant_price_type_id":1,"price_type":{"id":1,"key":"r","is_default":true},"price_with_out_any_tax":9}]})");
    EXPECT_EQ(ProductVariableModel::fromJson(v.toJson()), v);
    auto custom = v.copyWith(Num(12.5));
    Json map = custom.toJson();
    EXPECT_EQ(map["custom_price_with_out_any_tax"].dump(), "12.5");
    // The custom price is part of the map and must survive reading, or a reloaded variable would
    // go back to its listed prices.
    EXPECT_EQ(ProductVariableModel::fromJson(map), custom);
}

// Builds a variable with quantity 2 and a single "retail" price, with no tax, default flag or
// minimum price set.
ProductVariableModel pricedAt(double base) {
    ProductVariableModel v;
    v.stockQuantity = Num(2);
    VariablePriceDetail d;
    d.key = "retail";
    d.priceWithOutAnyTax = Num(base);
    v.priceDetails = {d};
    return v;
}

TEST(ProductListItemModel, PricesUnderTheDevicePriceType) {
    LocalSettingModel settings;
    settings.selectedPriceTypeKey = "retail";
    ProductListItemModel item;
    // An item without variables must give zeros rather than reach for a first element.
    EXPECT_EQ(item.singlePrice(settings), 0);
    EXPECT_EQ(item.priceRange(settings), (std::pair<double, double>{0, 0}));
    item.product.vars = {pricedAt(0), pricedAt(10), pricedAt(5)};
    // Zero prices are left out of the range: 0, 10 and 5 give 5 to 10, not 0 to 10.
    EXPECT_EQ(item.priceRange(settings), (std::pair<double, double>{5, 10}));
    EXPECT_EQ(item.singlePrice(settings), 0);
    // Three variables of 2 each make 6; the one priced at 0 still counts towards the quantity.
    EXPECT_EQ(item.totalQuantity(), Num(6));
    item.product.vars = {pricedAt(0), pricedAt(0)};
    EXPECT_EQ(item.priceRange(settings), (std::pair<double, double>{0, 0}));
    // Without a device key the default price type is asked for: no match here.
    item.product.vars = {pricedAt(7)};
    // The lookup then ends at the minimum price, which pricedAt leaves unset, so the result is 0
    // and not 7.
    EXPECT_EQ(item.singlePrice(LocalSettingModel{}), 0);
    EXPECT_EQ(item.singlePrice(settings), 7);
}

TEST(ProductListItemModel, NamesInTheInterfaceLanguage) {
    auto item = ProductListItemModel::fromQueryRow(
        j(R"({"id":1,"name_ar":"قهوة","name_en":"","category_name_ar":"مشروبات","category_name_en":"Drinks","unit_name_ar":"حبة","unit_name_en":null})"),
        {});
    // An empty English name and a null one both fall back to Arabic.
    EXPECT_EQ(item.name(AppLocale::en), "قهوة");
    EXPECT_EQ(item.categoryName(AppLocale::en), "Drinks");
    EXPECT_EQ(item.unitName(AppLocale::en), "حبة");
    // Null is read as empty text here, not as "null" the way ProductModel does it. Otherwise the
    // fallback to the Arabic unit name would not happen.
    EXPECT_EQ(item.unitNameEn, "");
    EXPECT_EQ(ProductListItemModel::fromQueryRow(j("{}"), {}).categoryNameAr, "");
}

TEST(CategoryWithProductCount, StrictAndWithoutFallback) {
    auto c = CategoryWithProductCount::fromJson(
        j(R"({"category_id":2,"name_ar":"مشروبات","name_en":"","product_count":7})"));
    EXPECT_EQ(c.productCount, 7);
    // The empty English name is returned as it is, unlike in ProductListItemModel.
    EXPECT_EQ(c.name(AppLocale::en), "");
    EXPECT_EQ(c.name(AppLocale::ar), "مشروبات");
    {
        // name() without an argument follows the current interface language, so the scope has to
        // be in place before the call.
        test::LocaleScope en(AppLocale::en);
        EXPECT_EQ(c.name(), "");
    }
    // A category id in text form throws, where ProductModel would convert it.
    EXPECT_THROW(CategoryWithProductCount::fromJson(
                     j(R"({"category_id":"2","name_ar":"a","name_en":"b","product_count":7})")),
                 ModelTypeError);
}

}  // namespace
