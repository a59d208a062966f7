/*
 * Checks the way a product travels between the cloud's JSON and the form. Tenant defaults and
 * cloud products are read into ProductFormData, tax flags and typed input are normalised,
 * formatProductDataForSubmit turns the form into the request body, and validateProductForm lists
 * what still stops it. The tests work on plain values, often as tables of input and expected
 * result, with no widget or server. They rely on a default form that already holds one variant
 * with one quantity row. The language is shared state, so tests that compare names or messages set
 * it first.
 */
#include "app/repository/product_form_transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/core/i18n/locale_settings.h"
#include "app/presentation/products/product_form_validation.h"
#include "support/test_helpers.h"

namespace {

// The ids matter more than the names: prices are keyed by the id written as text, so type 1 is
// looked up under "1". Tests take the first one or two entries when a form should have fewer
// types.
const QList<TenantPriceTypeItem> kTypes123{{1, QStringLiteral("تجزئة"), QStringLiteral("Retail")},
                                           {2, QStringLiteral("جملة"), QStringLiteral("Wholesale")},
                                           {3, QStringLiteral("خاص"), QStringLiteral("Special")}};

Json parse(const char* text) {
    return Json::parse(text);
}

// The count is held within 1..999999, and a value that cannot be read as a number counts as 1,
// like a missing one. So 2000000 gives 999999, -5 gives 1, and the text "12" is accepted as 12.
TEST(ProductDefaults, BundleUnitsCountIsKeptWithinRange) {
    const struct {
        const char* defaults;
        qint64 count;
    } cases[] = {
        {R"({"bundle_units_count":0})", 1},
        {R"({})", 1},
        {R"({"bundle_units_count":2000000})", 999999},
        {R"({"bundle_units_count":"12"})", 12},
        {R"({"bundle_units_count":-5})", 1},
        {R"({"bundle_units_count":"x"})", 1},
    };
    for (const auto& c : cases) {
        // The last argument tells edit from create; false is create, where the defaults are
        // written into the form.
        EXPECT_EQ(applyDefaultsToForm(ProductFormData(), parse(c.defaults), false).bundleUnitsCount,
                  c.count)
            << c.defaults;
    }
}

// A feature stays on unless the defaults hold a real JSON false. A reader that loosely turned
// null, 0 or the text "false" into a bool would fail the three middle rows.
TEST(ProductDefaults, OnlyTheBooleanFalseTurnsATaxFeatureOff) {
    const struct {
        const char* defaults;
        bool productTax;
    } cases[] = {
        {R"({"is_taxable":true})", true},
        {R"({"is_taxable":true,"enable_product_tax":null})", true},
        {R"({"is_taxable":true,"enable_product_tax":0})", true},
        {R"({"is_taxable":true,"enable_product_tax":"false"})", true},
        {R"({"is_taxable":true,"enable_product_tax":false})", false},
    };
    for (const auto& c : cases) {
        const Json defaults = parse(c.defaults);
        EXPECT_EQ(ProductTaxFeatures::fromDefaults(defaults).productTax, c.productTax)
            << c.defaults;
        // The form must agree with the flags: is_taxable is true in each row, yet isTaxable comes
        // out false in the last one because the feature is off.
        EXPECT_EQ(applyDefaultsToForm(ProductFormData(), defaults, false).isTaxable, c.productTax)
            << c.defaults;
    }
    EXPECT_FALSE(
        ProductTaxFeatures::fromDefaults(parse(R"({"enable_tobacco_tax":false})")).tobaccoTax);
}

// Defaults are applied in two ways. On create, a flag missing from the defaults is set to false,
// even though a new form starts with isAvailableForSale true. On edit, the product's values
// checked here stay as they are and the price types are taken over.
TEST(ProductDefaults, MissingFlagsReadAsFalseAndEditingTakesOnlyPriceTypes) {
    // The JSON mixes the loose shapes the reader accepts: a rate as text, a flag as 1, and a
    // relation whose id is null, which counts as no relation and leaves unit unset.
    const Json defaults = parse(R"({"sku":"S-1","category":{"id":3,"name":"Drinks"},
        "unit_measure":{"id":null},"tax":"15","is_stocked":1,
        "tenant_price_types":[{"id":1,"name_ar":"أ","name_en":"A"}]})");
    const ProductFormData form = applyDefaultsToForm(ProductFormData(), defaults, false);
    EXPECT_FALSE(form.isAvailableForSale);
    EXPECT_FALSE(form.isAvailableForPurchase);
    EXPECT_TRUE(form.isStocked);
    EXPECT_EQ(form.sku, QStringLiteral("S-1"));
    EXPECT_EQ(form.barcode, QString());
    ASSERT_TRUE(form.category);
    EXPECT_EQ(form.category->value, 3);
    EXPECT_FALSE(form.unit);
    EXPECT_EQ(form.tax, Num(15));
    EXPECT_EQ(form.tenantPriceTypes.size(), 1);

    ProductFormData edited;
    edited.nameAr = QStringLiteral("قهوة");
    const ProductFormData kept = applyDefaultsToForm(edited, defaults, true);
    EXPECT_TRUE(kept.isAvailableForSale);
    // The defaults carry S-1, but a product being edited that has no SKU must not be given one
    // behind the user's back.
    EXPECT_EQ(kept.sku, QString());
    EXPECT_EQ(kept.nameAr, edited.nameAr);
    EXPECT_EQ(kept.tenantPriceTypes.size(), 1);
}

// The branches go to variants[0], and just when it has none. The default form already has one
// variant, so the appended one is at index 1 and must stay empty.
TEST(ProductDefaults, TheFirstVariantStartsInEveryBranchUnlessItHasSome) {
    const QList<LabelValue> branches{{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}};
    ProductFormData form;
    form.variants.append(ProductFormVariant());
    const ProductFormData out = applyCreateVariantDefaults(form, branches);
    EXPECT_EQ(out.variants[0].branches, branches);
    EXPECT_TRUE(out.variants[1].branches.isEmpty());
    // The id survives the copy, so a lookup by variant id still matches after the defaults are
    // applied.
    EXPECT_EQ(out.variants[0].id, form.variants[0].id);

    form.variants[0].branches = {{QStringLiteral("C"), 3}};
    // Branches already chosen win over the given list: with C on the first variant the result
    // equals the input. The call can therefore be repeated without overwriting a choice.
    EXPECT_EQ(applyCreateVariantDefaults(form, branches), form);
    const ProductFormData fresh;
    EXPECT_EQ(applyCreateVariantDefaults(fresh, {}), fresh);
}

// A feature that is off clears its rate along with its switch, so an old 15 or 100 is not carried
// on by a form whose switch reads off. With both features on, this form comes back unchanged.
TEST(ProductTaxRules, FeaturesOffOrAnUntaxedProductClearTheRates) {
    ProductFormData form;
    form.isTaxable = true;
    form.taxInclusive = true;
    form.tax = Num(15);
    form.isTobaccoTaxable = true;
    form.tobaccoTax = Num(100);
    const ProductFormData off = enforceTaxFeatureFlags(form, {false, false});
    EXPECT_FALSE(off.isTaxable);
    EXPECT_FALSE(off.taxInclusive);
    EXPECT_EQ(off.tax, Num(0));
    EXPECT_FALSE(off.isTobaccoTaxable);
    EXPECT_EQ(off.tobaccoTax, Num(0));
    EXPECT_EQ(enforceTaxFeatureFlags(form, {true, true}), form);
    // An untaxed product loses the inclusive flag and the rate even while the feature is on.
    // Tobacco tax does not depend on it: its own switch is still on, so the 100 stays.
    form.isTaxable = false;
    const ProductFormData untaxed = enforceTaxFeatureFlags(form, {true, true});
    EXPECT_FALSE(untaxed.taxInclusive);
    EXPECT_EQ(untaxed.tax, Num(0));
    EXPECT_EQ(untaxed.tobaccoTax, Num(100));
}

TEST(ProductFromCloud, RelationsNamesAndDates) {
    // The language is global and langName follows it at the time of the call, so it has to be set
    // before the names are compared.
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    EXPECT_EQ(langName(parse(R"({"name_ar":"فرع","name_en":"Branch","name":"N"})")),
              QStringLiteral("فرع"));
    // In Arabic a missing name_ar falls back to name and not to name_en, although both are
    // present.
    EXPECT_EQ(langName(parse(R"({"name_en":"Branch","name":"N"})")), QStringLiteral("N"));
    test::await(LocaleSettings::setLocale(AppLocale::en));
    EXPECT_EQ(langName(parse(R"({"name_ar":"فرع","name_en":"Branch"})")), QStringLiteral("Branch"));
    EXPECT_EQ(langName(Json()), QString());
    // A relation needs an id to count as chosen; a name alone yields no value, while an id sent as
    // the text "7" is read as the number 7.
    EXPECT_EQ(dropFromRelation(parse(R"({"name":"x"})")), std::nullopt);
    EXPECT_EQ(dropFromRelation(parse(R"({"id":"7","name":"x"})")),
              (LabelValue{QStringLiteral("x"), 7}));

    // The day is kept as written, with no shift to UTC: 01:00 at +03:00 is 22:00 on 29 June in
    // UTC, yet the input date must be 2025-06-30. Text that is no date, null and the number
    // 20250630 give no value.
    const struct {
        Json value;
        std::optional<QString> date;
    } dates[] = {
        {Json("2025-06-30T10:00:00+03:00"), QStringLiteral("2025-06-30")},
        {Json("2025-06-30T01:00:00+03:00"), QStringLiteral("2025-06-30")},
        {Json("2025-06-30"), QStringLiteral("2025-06-30")},
        {Json("2025-06-30 23:10:00"), QStringLiteral("2025-06-30")},
        {Json("soon"), std::nullopt},
        {Json(), std::nullopt},
        {Json(20250630), std::nullopt},
    };
    for (const auto& c : dates) EXPECT_EQ(formatDateToInputDate(c.value), c.date) << c.value.dump();
}

// Each entry of variables becomes one variant. The price types passed in decide which prices a row
// holds: one entry per type, keyed by its id, and 0 where the cloud sent none.
TEST(ProductFromCloud, EachVariableBecomesAVariantWithItsPricesForTheFormsTypes) {
    const Json product = parse(R"({"name_ar":"قهوة","is_taxable":"1","bundle_units_count":0,
        "variables":[
          {"id":77,"branch_id":4,"stock_quantity":5,"expiry_date":"soon",
           "prices":[{"tenant_price_type_id":1,"price":"10.5"},{"tenant_price_type_id":9,"price":3},
                     {"price":4},"junk",{"tenant_price_type_id":1,"price":11}]},
          {"branch":{"id":2,"name_en":"Second","name_ar":"الثاني"},"name_en":"Big",
           "purchase_price":"2.5","expiry_date":"2025-06-30T10:00:00+03:00"}]})");
    const ProductFormData form = productFormFromApi(product, kTypes123);
    // Fallbacks for what the product leaves out or sends in another shape: a missing type becomes
    // "primary", the text "1" reads as true, a missing flag as false, and a bundle count of 0 is
    // raised to 1.
    EXPECT_EQ(form.type, QStringLiteral("primary"));
    EXPECT_TRUE(form.isTaxable);
    EXPECT_FALSE(form.isSoldWhenOutOfStock);
    EXPECT_EQ(form.bundleUnitsCount, 1);
    ASSERT_EQ(form.variants.size(), 2);
    const ProductFormVariant& first = form.variants[0];
    // This entry has a branch_id but no branch object, so the branch is kept by its id with an
    // empty label. Its unreadable expiry date becomes an empty text.
    EXPECT_EQ(first.branches, (QList<LabelValue>{{QString(), 4}}));
    EXPECT_EQ(first.expiryDate, QString());
    ASSERT_EQ(first.quantities.size(), 1);
    EXPECT_EQ(first.quantities[0].stockQuantity, QStringLiteral("5"));
    // Type 1 is priced twice and the later 11 replaces 10.5. The price for type 9 is dropped
    // because the form has no such type, and the entry without a type id and the plain "junk" are
    // skipped without losing the others.
    const QMap<QString, Num> expected{{QStringLiteral("1"), Num(11)},
                                      {QStringLiteral("2"), Num(0)},
                                      {QStringLiteral("3"), Num(0)}};
    EXPECT_EQ(first.quantities[0].prices, expected);
    EXPECT_EQ(form.variants[1].expiryDate, QStringLiteral("2025-06-30"));
    EXPECT_EQ(form.variants[1].quantities[0].purchasePrice, Num(2.5));
    // A stock the cloud did not send stays empty and does not become 0. Validation reports an
    // empty stock as incomplete, so the user has to fill it in.
    EXPECT_EQ(form.variants[1].quantities[0].stockQuantity, QString());
    // The variants need different ids even though the second entry came without one.
    EXPECT_NE(form.variants[0].id, form.variants[1].id);

    // No variables: one new variant with one empty row.
    const ProductFormData bare = productFormFromApi(parse(R"({"variables":[]})"), {});
    ASSERT_EQ(bare.variants.size(), 1);
    EXPECT_TRUE(bare.variants[0].branches.isEmpty());
    EXPECT_EQ(bare.variants[0].quantities.size(), 1);
}

// Builds a quantity row with the stock as text, the way a user types it; the submit step turns it
// into a number.
ProductFormQuantity row(const char* stock, QMap<QString, Num> prices = {}) {
    ProductFormQuantity q;
    q.stockQuantity = QString::fromUtf8(stock);
    q.prices = std::move(prices);
    return q;
}

// The body flattens the form: variables gets one entry for each combination of variant, branch and
// row. Here that is 2 branches times 2 rows, plus 1 times 1, plus nothing for the variant without
// a branch, so 5.
TEST(ProductBody, KeysInOrderAndOneEntryPerVariantBranchAndRow) {
    ProductFormData form;
    form.nameAr = QStringLiteral("قهوة");
    form.unit = LabelValue{QStringLiteral("Piece"), 1};
    form.tenantPriceTypes = {kTypes123[0], kTypes123[1]};
    ProductFormVariant a;
    a.branches = {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}};
    a.expiryDate = QStringLiteral("2026-01-01");
    // The stock texts cover three ways of reading: " 12 " is trimmed to the integer 12, "1.5"
    // keeps its fraction, and "abc" further down becomes 0.
    a.quantities = {row(" 12 ", {{QStringLiteral("1"), Num(3.5)}}), row("1.5")};
    a.quantities[0].nameEn = QStringLiteral("Small");
    ProductFormVariant c;
    c.branches = {{QStringLiteral("C"), 3}};
    c.quantities = {row("abc")};
    ProductFormVariant none;  // no branch: sends nothing
    form.variants = {a, c, none};

    const Json body = formatProductDataForSubmit(form);
    std::vector<std::string> keys;
    // Keys are visited in the order Json keeps them, so the comparison also needs Json to preserve
    // insertion order; a type that sorts its keys would put barcode first.
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> expectedKeys{"name_ar",
                                                "name_en",
                                                "description",
                                                "sku",
                                                "barcode",
                                                "is_multivariate",
                                                "type",
                                                "category_id",
                                                "unit_measure_id",
                                                "brand_id",
                                                "is_weighted",
                                                "is_stocked",
                                                "is_sold_when_out_of_stock",
                                                "is_available_for_purchase",
                                                "is_available_for_sale",
                                                "is_purchased_as_bundle",
                                                "is_sold_as_bundle",
                                                "bundle_units_count",
                                                "bundle_barcode",
                                                "is_taxable",
                                                "tax_inclusive",
                                                "is_tobacco_taxable",
                                                "tax",
                                                "tobacco_tax",
                                                "variables"};
    EXPECT_EQ(keys, expectedKeys);
    // A relation that is not chosen and an empty bundle barcode are sent as null with their keys
    // present, while a chosen relation goes out as its bare id.
    EXPECT_TRUE(body["category_id"].is_null());
    EXPECT_EQ(body["unit_measure_id"], 1);
    EXPECT_TRUE(body["bundle_barcode"].is_null());

    const Json& vars = body["variables"];
    ASSERT_EQ(vars.size(), 5u);
    // Rows vary fastest, then branches, then variants.
    const std::pair<qint64, Json> order[] = {{1, 12}, {1, 1.5}, {2, 12}, {2, 1.5}, {3, 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(vars[i]["branch_id"], order[i].first) << i;
        // The dumped text tells 12 from 12.0, which would compare equal as numbers.
        EXPECT_EQ(vars[i]["stock_quantity"].dump(), order[i].second.dump()) << i;
        EXPECT_FALSE(vars[i].contains("id"));
    }
    EXPECT_TRUE(vars[0]["stock_quantity"].is_number_integer());
    // A row's own name counts for its own language. The first row has an English name, so name_en
    // is Small while name_ar falls back to the unit's label, Piece. The second row has no name and
    // takes the label.
    EXPECT_EQ(vars[0]["name_en"], "Small");
    EXPECT_EQ(vars[0]["name_ar"], "Piece");
    EXPECT_EQ(vars[1]["name_en"], "Piece");
    EXPECT_EQ(vars[0]["expiry_date"], "2026-01-01");
    EXPECT_TRUE(vars[4]["expiry_date"].is_null());
    // Type 2 has no price in the row but is still sent, as 0, because the list follows the form's
    // price types. The type id goes out as text.
    EXPECT_EQ(
        vars[0]["prices"].dump(),
        R"([{"tenant_price_type_id":"1","price":3.5},{"tenant_price_type_id":"2","price":0}])");
    std::vector<std::string> varKeys;
    for (auto it = vars[0].begin(); it != vars[0].end(); ++it) varKeys.push_back(it.key());
    EXPECT_EQ(varKeys, (std::vector<std::string>{"branch_id", "name_ar", "name_en", "expiry_date",
                                                 "stock_quantity", "purchase_price",
                                                 "min_sale_price", "prices"}));

    // With no unit to fall back on, an unnamed row sends an empty text and not null.
    form.unit.reset();
    EXPECT_EQ(formatProductDataForSubmit(form)["variables"][1]["name_ar"], "");
}

// These filters take the whole text of a field and return what may stay, dropping the rest without
// an error. barcode keeps digits and cuts at 9, while digits lets the 13 shown here through.
TEST(ProductInputRules, FieldsFilterWhatIsTyped) {
    EXPECT_EQ(ProductInput::printableAscii(QStringLiteral("قهوة Coffee 2")),
              QStringLiteral(" Coffee 2"));
    // The tab and é lie outside printable ASCII, and ~ is its last character, so it is kept.
    EXPECT_EQ(ProductInput::printableAscii(QStringLiteral("A\tB~é")), QStringLiteral("AB~"));
    EXPECT_EQ(ProductInput::barcode(QStringLiteral("123456789012")), QStringLiteral("123456789"));
    EXPECT_EQ(ProductInput::barcode(QStringLiteral("12-3a")), QStringLiteral("123"));
    EXPECT_EQ(ProductInput::digits(QStringLiteral("6291041500213x")),
              QStringLiteral("6291041500213"));
    const struct {
        const char* text;
        qint64 count;
    } counts[] = {{"", 1}, {"0", 1}, {"12", 12}, {"5000000", 999999}, {"abc", 1}};
    for (const auto& c : counts) {
        EXPECT_EQ(ProductInput::bundleUnitsCount(QString::fromUtf8(c.text)), c.count) << c.text;
    }
    EXPECT_EQ(ProductInput::number(QString()), Num(0));
    EXPECT_EQ(ProductInput::number(QStringLiteral("x")), Num(0));
    // isReal pins the kind of number as well as its value, so 2.50 cannot come back as an integer.
    EXPECT_TRUE(ProductInput::number(QStringLiteral("2.50")).isReal());
    EXPECT_EQ(ProductInput::number(QStringLiteral("2.50")), Num(2.5));
    // 1e999 does not fit a double; it counts as unreadable and gives 0, not infinity.
    EXPECT_EQ(ProductInput::number(QStringLiteral("1e999")), Num(0));
}

// The messages follow the current language, so SetUp pins English before each test; otherwise the
// exact texts compared here would depend on what ran earlier.
class ProductValidation : public ::testing::Test {
protected:
    void SetUp() override { test::await(LocaleSettings::setLocale(AppLocale::en)); }
    // Gives a form that passes as it stands, so a test can break one thing and know which rule
    // answered.
    static ProductFormData validForm() {
        ProductFormData form;
        form.nameAr = QStringLiteral("قهوة");
        form.nameEn = QStringLiteral("Coffee");
        form.sku = QStringLiteral("S");
        form.barcode = QStringLiteral("1");
        form.category = LabelValue{QStringLiteral("c"), 1};
        form.unit = LabelValue{QStringLiteral("u"), 1};
        form.variants[0].branches = {{QStringLiteral("A"), 1}};
        // Letters are enough for the stock to count as filled in; the submit step turns such a
        // text into 0.
        form.variants[0].quantities[0].stockQuantity = QStringLiteral("abc");
        return form;
    }
};

TEST_F(ProductValidation, AnEmptyFormListsEveryRuleInOrder) {
    ProductFormData form;
    // With a branch set, just the row is incomplete because its stock is empty, so the last
    // message names Quantity 1.
    form.variants = applyCreateVariantDefaults(form, {{QStringLiteral("A"), 1}}).variants;
    EXPECT_EQ(validateProductForm(form),
              (QStringList{"Arabic product name is required", "English product name is required",
                           "SKU is required", "Barcode is required", "Category is required",
                           "Unit measure is required",
                           "Please complete pricing details (Variant 1, Quantity 1)"}));
    // Without a branch the variant's own message comes before its rows'.
    ProductFormData noBranch = validForm();
    // The remaining rules in their order: bundle, variant, rows, tax. Row 1 keeps its stock from
    // validForm, so the appended row with the empty stock is the one reported.
    noBranch.variants[0].branches.clear();
    noBranch.variants[0].quantities.append(row(""));
    noBranch.isTaxable = true;
    noBranch.isSoldAsBundle = true;
    // Set directly, because the readers of defaults and of typed text both raise 0 to 1.
    noBranch.bundleUnitsCount = 0;
    noBranch.isTobaccoTaxable = true;
    EXPECT_EQ(validateProductForm(noBranch),
              (QStringList{"Invalid bundle units count", "Bundle barcode is required",
                           "Please complete pricing details (Variant 1)",
                           "Please complete pricing details (Variant 1, Quantity 2)",
                           "Tax rate is required", "Tobacco tax rate is required"}));
}

// A number over the keypad's 15 digits never goes to the cloud, whichever
// number of the form holds it.
TEST_F(ProductValidation, ANumberOverFifteenDigitsIsRefused) {
    const QStringList refused{"A number can have at most 15 digits"};
    // Each case changes one field of a fresh valid form. 1e15 is the smallest number with 16
    // digits. The rates are checked although the form's tax switches are off, and the price
    // although the form lists no price types.
    const std::vector<std::pair<const char*, std::function<void(ProductFormData&)>>> cases{
        {"stock",
         [](ProductFormData& f) {
             f.variants[0].quantities[0].stockQuantity = "1234567890123456";
         }},
        {"purchase",
         [](ProductFormData& f) { f.variants[0].quantities[0].purchasePrice = Num(1e20); }},
        {"min sale",
         [](ProductFormData& f) { f.variants[0].quantities[0].minSalePrice = Num(1e15); }},
        {"price",
         [](ProductFormData& f) {
             f.variants[0].quantities[0].prices.insert("1", Num(qint64(1e16)));
         }},
        {"tax", [](ProductFormData& f) { f.tax = Num(1e18); }},
        {"tobacco", [](ProductFormData& f) { f.tobaccoTax = Num(1e18); }},
    };
    for (const auto& [name, change] : cases) {
        ProductFormData form = validForm();
        change(form);
        EXPECT_EQ(validateProductForm(form), refused) << name;
    }
    ProductFormData form = validForm();
    // The upper edge that still passes: 15 digits, as text and as a number. 999999999999999 is one
    // below the refused 1e15.
    form.variants[0].quantities[0].stockQuantity = QStringLiteral("123456789012345");
    form.variants[0].quantities[0].purchasePrice = Num(999999999999999.0);
    EXPECT_TRUE(validateProductForm(form).isEmpty());
}

TEST_F(ProductValidation, WhatPasses) {
    ProductFormData form = validForm();
    EXPECT_TRUE(validateProductForm(form).isEmpty()) << "letters in stock, no price types";
    form.nameAr = QStringLiteral(" ");
    EXPECT_TRUE(validateProductForm(form).isEmpty()) << "blanks are not empty";

    form.tenantPriceTypes = {kTypes123[0]};
    // What counts is an entry for each price type of the form. A 0 under "1" is enough, but once
    // type 2 is added its missing entry makes the row incomplete.
    form.variants[0].quantities[0].prices = {{QStringLiteral("1"), Num(0)}};
    EXPECT_TRUE(validateProductForm(form).isEmpty()) << "a price of 0 is present";
    form.tenantPriceTypes.append(kTypes123[1]);
    EXPECT_EQ(validateProductForm(form),
              QStringList{"Please complete pricing details (Variant 1, Quantity 1)"});

    ProductFormData bundle = validForm();
    // Selling as a bundle asks for a bundle barcode; buying as one passes without it.
    bundle.isPurchasedAsBundle = true;
    EXPECT_TRUE(validateProductForm(bundle).isEmpty());
}

TEST_F(ProductValidation, ComposedMessagesFollowTheLanguage) {
    ProductFormData form = validForm();
    // The new variant has neither a branch nor a stock, so it gives two messages, one for itself
    // and one for its row.
    form.variants.append(ProductFormVariant());
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    const QStringList errors = validateProductForm(form);
    // English is restored before the first ASSERT, which could leave the test early with Arabic
    // still set.
    test::await(LocaleSettings::setLocale(AppLocale::en));
    ASSERT_EQ(errors.size(), 2);
    // The 2 counts from 1 and stands for variants[1].
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral(" 2)")));
    EXPECT_FALSE(errors[0].contains(QStringLiteral("Variant")));
}

}  // namespace
