/*
 * Drives the product form's pure functions with damaged JSON and random typed text. The first test
 * builds two forms per iteration, one from a stored product and one from nothing but the defaults,
 * and passes both to expectSound, which checks the bounds and then validates the form and turns it
 * into a body. The second test checks the ProductInput filters on their own.
 */
#include <gtest/gtest.h>

#include "app/presentation/products/product_form_validation.h"
#include "app/repository/product_form_transform.h"
#include "fuzz.h"

// The product form reads the cloud's lists, defaults and stored product as
// they come: any shape gives a form that validates and turns back into a
// body, with every bound kept; nothing throws.

namespace {

// A well-formed product to mutate, so that many inputs stay close to real ones. It already mixes
// shapes: ids as 1 and "2", a price as "10.5" and 2.5, a branch as branch_id and as a nested
// object.
const Json kProduct = Json::parse(R"({"name_ar":"قهوة","name_en":"Coffee","sku":"S","barcode":"1",
    "type":"primary","is_taxable":1,"tax":"15","bundle_units_count":3,
    "category":{"id":1,"name_ar":"م","name_en":"Drinks"},"unit_measure":{"id":"2","name":"Piece"},
    "variables":[{"branch_id":1,"stock_quantity":"4","expiry_date":"2025-06-30T10:00:00+03:00",
                  "prices":[{"tenant_price_type_id":1,"price":"10.5"}]},
                 {"branch":{"id":2,"name_en":"North"},"purchase_price":2.5}]})");
const Json kDefaults = Json::parse(R"({"enable_product_tax":true,"enable_tobacco_tax":false,
    "bundle_units_count":1,"is_available_for_sale":1,"sku":"S-1",
    "tenant_price_types":[{"id":1,"name_ar":"أ","name_en":"A"},{"id":"2","name_en":"B"}]})");

void expectSound(const ProductFormData& form, const std::string& where) {
    EXPECT_GE(form.bundleUnitsCount, 1) << where;
    EXPECT_LE(form.bundleUnitsCount, 999999) << where;
    for (const ProductFormVariant& variant : form.variants) {
        EXPECT_FALSE(variant.quantities.isEmpty()) << where;
        // Prices only for the form's own price types.
        for (const ProductFormQuantity& row : variant.quantities) {
            // Prices are keyed by the decimal text of the type's id, so type 2 is found only under
            // "2".
            for (const QString& key : row.prices.keys()) {
                bool known = false;
                for (const TenantPriceTypeItem& type : form.tenantPriceTypes)
                    known = known || QString::number(type.id) == key;
                EXPECT_TRUE(known) << where;
            }
        }
    }
    // The verdict is ignored because a form made from damaged data may well be invalid; the call
    // only has to return.
    validateProductForm(form);
    const Json body = formatProductDataForSubmit(form);
    EXPECT_FALSE(dumpJson(body).empty()) << where;
    for (const Json& entry : body["variables"]) {
        EXPECT_TRUE(entry["stock_quantity"].is_number()) << where;
    }
}

TEST(ProductFormAnswersFuzz, StoredProductsAndDefaultsOfAnyShape) {
    fuzz::run("productFormFromApi", 31, 400, [](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("productFormFromApi", 31, i);
        const Json defaults = gen.chance(30) ? fuzz::hostile(gen) : gen.mutate(kDefaults);
        Json product = gen.chance(30) ? fuzz::hostile(gen) : gen.mutate(kProduct);
        // Mutates once more inside the first variant, to reach nested fields more often. The type
        // checks come first because indexing a value of another type can throw.
        if (product.is_object() && gen.chance(50) && product.contains("variables") &&
            product["variables"].is_array() && !product["variables"].empty()) {
            product["variables"][0] = gen.mutate(product["variables"][0]);
        }
        const ProductTaxFeatures features = ProductTaxFeatures::fromDefaults(defaults);
        const QList<TenantPriceTypeItem> types = priceTypesFromDefaults(defaults);
        // The flags are enforced after the defaults are applied, so they have the last word over
        // what the defaults put in.
        const ProductFormData edited = enforceTaxFeatureFlags(
            applyDefaultsToForm(productFormFromApi(product, types), defaults, true), features);
        expectSound(edited, where);
        const ProductFormData created = applyCreateVariantDefaults(
            enforceTaxFeatureFlags(applyDefaultsToForm(ProductFormData(), defaults, false),
                                   features),
            parseDropList(gen.chance(50) ? gen.value() : Json::parse(R"([{"id":1,"name":"A"}])")));
        expectSound(created, where);
        // Checked after the variant defaults, which therefore must not turn the tax back on.
        if (!features.productTax) {
            EXPECT_FALSE(created.isTaxable) << where;
        }
        formatDateToInputDate(gen.value(1));
        formatDateToInputDate(Json(gen.nastyString()));
    });
}

TEST(ProductFormAnswersFuzz, TypedFieldsKeepTheirRules) {
    fuzz::run("ProductInput", 32, 400, [](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("ProductInput", 32, i);
        const QString typed = QString::fromUtf8(gen.bytes(64));
        EXPECT_LE(ProductInput::barcode(typed).size(), 9) << where;
        for (QChar c : ProductInput::printableAscii(typed))
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() <= 0x7E) << where;
        // Text such as "0", or with no number in it, still has to give a count from 1 to 999999,
        // the bounds expectSound uses.
        const qint64 units =
            ProductInput::bundleUnitsCount(QString::fromStdString(gen.nastyString()));
        EXPECT_TRUE(units >= 1 && units <= 999999) << where;
        ProductInput::number(QString::fromStdString(gen.nastyString()));
        ProductInput::stockQuantity(typed);
    });
}

}  // namespace
