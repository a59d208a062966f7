/*
 * Covers how a base price becomes a tax breakdown and how a variable picks the price for a
 * requested key. AccountingService computes the amounts, and priceByKey first chooses a base price
 * (custom, matching detail, flagged default or minimum) and then returns its breakdown. The
 * remaining tests read price details and price types from lenient JSON and check what is written
 * back. Prices are compared exactly, so a change in rounding shows up at once.
 */
#include <gtest/gtest.h>

#include "app/models/accounting_service.h"
#include "app/models/price_type_model.h"
#include "app/models/product_variable_model.h"
#include "app/models/variable_price_detail.h"
#include "model_test_helpers.h"

using test::j;

namespace {

// One row of the formula table. Rates are percentages, and the expected values are stated after
// rounding to five decimals: 3.333335 is expected as 3.33334.
struct FormulaCase {
    double base;
    bool taxable;
    double taxRate;  // 0 or less: the default applies
    bool tobaccoTaxable;
    // A rate of 0 falls back to 100 percent: base 100 gives tobacco tax 100, then 15 percent tax
    // on 200 is 30, for a total of 230.
    double tobaccoRate;
    FinalPriceResult expected;
};

class PriceFormula : public ::testing::TestWithParam<FormulaCase> {};

// Goes through priceTypeFromBasePrice so the default rates are covered too.
TEST_P(PriceFormula, BreaksDownTheBasePrice) {
    const auto& c = GetParam();
    ProductVariableModel v;
    v.isTaxable = c.taxable;
    v.isTobaccoTaxable = c.tobaccoTaxable;
    v.tax = c.taxRate;
    v.tobaccoTax = c.tobaccoRate;
    // A low tobacco amount is raised to 25: base 10 at 100 percent gives 10, so 25 is used, tax is
    // 15 percent of 35, or 5.25, and the total is 40.25. A base of 0 or below gives zeros
    // throughout, without that minimum.
    auto p = AccountingService::priceTypeFromBasePrice("k", Num(c.base), v);
    EXPECT_EQ(p.priceTypeKey, "k");
    EXPECT_EQ(p.priceWithOutTax, c.expected.priceWithOutTax);
    EXPECT_EQ(p.priceTobaccoTax, c.expected.tobaccoTax);
    EXPECT_EQ(p.priceTax, c.expected.tax);
    EXPECT_EQ(p.totalPrice, c.expected.total);
}

// Expected: without tax, tax, tobacco, total.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceFormula,
    ::testing::Values(FormulaCase{100, true, 15, false, 0, {100, 15, 0, 115}},
                      FormulaCase{100, true, 0, false, 0, {100, 15, 0, 115}},
                      FormulaCase{100, true, 15, true, 0, {100, 30, 100, 230}},
                      FormulaCase{10, true, 15, true, 100, {10, 5.25, 25, 40.25}},
                      FormulaCase{10, false, 15, true, 50, {10, 0, 25, 35}},
                      FormulaCase{0, true, 15, true, 100, {0, 0, 0, 0}},
                      FormulaCase{-5, true, 15, true, 100, {0, 0, 0, 0}},
                      FormulaCase{3.333335, false, 0, false, 0, {3.33334, 0, 0, 3.33334}},
                      FormulaCase{1.234565, false, 0, false, 0, {1.23456, 0, 0, 1.23456}}));

TEST(AccountingService, TotalIsRoundedOnceFromTheUnroundedSum) {
    // Base and tax of 0.000004 each round to 0; their sum rounds to 0.00001.
    auto r = AccountingService::calculateFinalPrice(true, false, 0.000004, 100, 100);
    EXPECT_EQ(r.priceWithOutTax, 0);
    EXPECT_EQ(r.tax, 0);
    // Adding the already rounded parts would give 0. The sum 0.000008 has to be rounded itself.
    EXPECT_EQ(r.total, 0.00001);
    EXPECT_EQ(
        dumpJson(AccountingService::calculateFinalPrice(true, false, 100, 15, 100).toJson()),
        R"({"price_with_out_tax":100.0,"price_tax":15.0,"price_tobacco_tax":0.0,"total_price":115.0})");
}

TEST(PriceDetailsModel, JsonAndTextForm) {
    // The order here is without tax, tobacco tax, tax, total. FinalPriceResult has tax before
    // tobacco tax, so positional values cannot be copied from one to the other.
    PriceDetailsModel p{"default_price", 100, 0, 15, 115};
    EXPECT_EQ(
        dumpJson(p.toJson()),
        R"({"price_type_key":"default_price","price_with_out_tax":100.0,"price_tobacco_tax":0.0,"price_tax":15.0,"total_price":115.0})");
    EXPECT_EQ(p.toString(),
              "PriceDetailsModel(priceTypeKey: default_price, withOutTax: 100.0, tobaccoTax: 0.0, "
              "tax: 15.0, total: 115.0)");
}

VariablePriceDetail detail(const char* key, bool isDefault, double price) {
    VariablePriceDetail d;
    d.key = key;
    d.isDefault = isDefault;
    d.priceWithOutAnyTax = Num(price);
    return d;
}

// Relies on a new variable not being taxable, so totals equal the base price. The minimum of 1
// matches none of the detail prices used, which makes an unintended fallback visible.
ProductVariableModel untaxed(QList<VariablePriceDetail> details, double minPrice = 1) {
    ProductVariableModel v;
    v.priceDetails = std::move(details);
    v.minPrice = Num(minPrice);
    return v;
}

TEST(PriceByKey, CustomPriceWinsForEveryKey) {
    auto v = untaxed({detail("default_price", true, 10), detail("retail", false, 20)});
    auto custom = v.copyWith(Num(12.5));
    // "nope" matches no detail and still gets 12.5, because the custom price is checked before any
    // lookup. The result also reports "custom_price" instead of the key asked for.
    for (const char* key : {"default_price", "retail", "nope"}) {
        auto p = custom.priceByKey(key);
        EXPECT_EQ(p.priceTypeKey, "custom_price");
        EXPECT_EQ(p.priceWithOutTax, 12.5);
    }
    // Passing nullopt clears the custom price, so the lookup by key works again and finds 20.
    EXPECT_EQ(custom.copyWith(std::nullopt).priceByKey("retail").priceWithOutTax, 20);
}

TEST(PriceByKey, DefaultKeyMatchesByKeyFirstThenByFlag) {
    // The flag sits on "vip", but the detail whose key is literally "default_price" comes first
    // and gives 10, not 20.
    auto byKey = untaxed({detail("default_price", false, 10), detail("vip", true, 20)});
    auto p = byKey.priceByKey("default_price");
    EXPECT_EQ(p.priceTypeKey, "default_price");
    EXPECT_EQ(p.priceWithOutTax, 10);

    // No detail has the key "default_price", so the flag decides. The first flagged one wins: "b"
    // at 6, ahead of "c" at 7.
    auto twoDefaults = untaxed({detail("a", false, 5), detail("b", true, 6), detail("c", true, 7)});
    p = twoDefaults.priceByKey("default_price");
    EXPECT_EQ(p.priceTypeKey, "b");
    EXPECT_EQ(p.priceWithOutTax, 6);
}

TEST(PriceByKey, FallsBackToTheMinimumPrice) {
    // Keys are compared by exact case, so "Retail" misses "retail" and the minimum price of 3 is
    // used.
    auto v = untaxed({detail("retail", false, 10)}, 3);
    EXPECT_EQ(v.priceByKey("Retail").priceTypeKey, "min_price");
    EXPECT_EQ(v.priceByKey("Retail").totalPrice, 3);
    EXPECT_EQ(untaxed({}, 3).priceByKey("default_price").priceTypeKey, "min_price");
    // With no details and a minimum of 0 the result is still a full breakdown of zeros, not an
    // error.
    EXPECT_EQ(untaxed({}, 0).priceByKey("x"), (PriceDetailsModel{"min_price", 0, 0, 0, 0}));
}

TEST(PriceByKey, FollowsChangesOfTheVariable) {
    auto v = untaxed({detail("retail", false, 10)});
    EXPECT_EQ(v.priceByKey("retail").totalPrice, 10);
    // The breakdown must be worked out on each call. A result kept from the first call would still
    // say 10, while 10 plus the default 15 percent is 11.5.
    v.isTaxable = true;
    EXPECT_EQ(v.priceByKey("retail").totalPrice, 11.5);
}

struct ListCase {
    Json value;
    int count;
};

class PriceDetailList : public ::testing::TestWithParam<ListCase> {};

// Input may be a list or a JSON string holding one. A lone map is not wrapped into a list and
// gives 0, while an empty map inside a list counts, so four entries with two maps give 2.
TEST_P(PriceDetailList, KeepsOnlyMaps) {
    EXPECT_EQ(VariablePriceDetail::listFromJson(GetParam().value).size(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PriceDetailList,
    ::testing::Values(ListCase{Json(), 0}, ListCase{Json("[]"), 0}, ListCase{Json("null"), 0},
                      ListCase{j(R"({"a":1})"), 0}, ListCase{j("[1,2]"), 0},
                      ListCase{j(R"([{"tenant_price_type_id":1},3,"x",{}])"), 2},
                      ListCase{Json(R"([{"tenant_price_type_id":1}])"), 1}));

TEST(VariablePriceDetail, ReadsNestedTypeAndWritesItBack) {
    // The first entry uses text for numbers and a nested type. The second has text where the
    // nested map belongs, which leaves id 0, an empty key and a false flag but keeps the entry.
    auto list = VariablePriceDetail::listFromJson(j(
        R"([{"tenant_price_type_id":"4","price_type":{"id":2,"key":"vip","is_default":1},"price_with_out_any_tax":"12.5"},
            {"tenant_price_type_id":5,"price_type":"x","price_with_out_any_tax":7}])"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].tenantPriceTypeId, 4);
    EXPECT_EQ(list[0].priceTypeId, 2);
    EXPECT_EQ(list[0].key, "vip");
    EXPECT_TRUE(list[0].isDefault);
    EXPECT_EQ(list[0].priceWithOutAnyTax, Num(12.5));
    EXPECT_EQ(list[1].key, "");
    // The price is written as 7, not 7.0, so the number keeps its integer form from reading to
    // writing.
    EXPECT_EQ(
        dumpJson(list[1].toJson()),
        R"({"tenant_price_type_id":5,"price_type":{"id":0,"key":"","is_default":false},"price_with_out_any_tax":7})");
    EXPECT_EQ(VariablePriceDetail::fromJson(list[0].toJson()), list[0]);
    // Lenient: one broken cell must not fail the whole product page.
    EXPECT_TRUE(VariablePriceDetail::listFromJson(Json("[{")).isEmpty());
}

struct DefaultFlagCase {
    Json value;
    bool expected;
};

class PriceTypeDefault : public ::testing::TestWithParam<DefaultFlagCase> {};

// A JSON true does not count as true here; only 1 or "1" does. VariablePriceDetail writes its own
// is_default as a boolean, so the two forms are not interchangeable.
TEST_P(PriceTypeDefault, OnlyOneReadsAsTrue) {
    Json map{{"id", 1}, {"key", "retail"}, {"is_default", GetParam().value}};
    auto p = PriceTypeModel::fromJson(map);
    EXPECT_EQ(p.isDefault, GetParam().expected);
    EXPECT_EQ(p.toJson()["is_default"], Json(GetParam().expected ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Values, PriceTypeDefault,
                         ::testing::Values(DefaultFlagCase{Json(1), true},
                                           DefaultFlagCase{Json("1"), true},
                                           DefaultFlagCase{Json(true), false},
                                           DefaultFlagCase{Json("true"), false}));

TEST(PriceTypeModel, NamesAndTextForms) {
    // A null key turns into the text "null". The empty English name falls back to the Arabic one
    // until nameEn is filled in below.
    auto p = PriceTypeModel::fromJson(j(R"({"id":"3","name_ar":"جملة","name_en":"","key":null})"));
    EXPECT_EQ(p.id, 3);
    EXPECT_EQ(p.key, "null");
    EXPECT_EQ(p.name(AppLocale::en), "جملة");
    p.nameEn = "Wholesale";
    EXPECT_EQ(p.name(AppLocale::en), "Wholesale");
    EXPECT_EQ(p.name(AppLocale::ar), "جملة");
    EXPECT_EQ(dumpJson(p.toJson()),
              R"({"id":3,"name_ar":"جملة","name_en":"Wholesale","key":"null","is_default":0})");
}

}  // namespace
