/*
 * Runs ProductLocalService against a local database and checks which products, variables and
 * counts its queries give back. The fixture writes two categories and one unit, the tests add
 * products and variables as raw rows, and the awaited results are then compared, mostly by id. The
 * sale-side calls take a category, a text and optionally a branch and a page; the list-side calls
 * take a page and a text, and the count for a text is checked beside them. Since the rows go in
 * past the service, only its reading is under test here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/services/local/product_local_service.h"
#include "local_db.h"

namespace localtest {

namespace {

class Products : public LocalDbTest {
protected:
    void SetUp() override {
        // The base fixture is set up before exec and db are used below.
        LocalDbTest::SetUp();
        exec(
            "INSERT INTO categories (id, name_ar, name_en, sort) VALUES "
            "(1, 'مشروبات', 'Drinks', 2), (2, 'حلويات', 'Sweets', 1)");
        exec("INSERT INTO unit_measures (id, name_ar, name_en) VALUES (1, 'حبة', 'Piece')");
        service = std::make_shared<ProductLocalService>(db);
    }

    // Every product gets unit 1, the one row SetUp writes, while the category id is taken as
    // given: one test passes 99, which has no category row.
    void product(qint64 id, const QString& nameEn, const QString& barcode, qint64 category,
                 bool forPurchase = true, const QString& sku = {}) {
        insert("products", Json{{"id", id},
                                {"name_ar", "منتج " + nameEn},
                                {"name_en", nameEn},
                                {"sku", sku},
                                {"barcode", barcode},
                                {"category_id", category},
                                {"unit_measure_id", 1},
                                {"is_available_for_purchase", forPurchase ? 1 : 0}});
    }
    // The empty JSON array means the variable carries no price details; only its product and
    // branch matter to these tests.
    void variable(qint64 id, qint64 productId, qint64 branch) {
        insert("product_variables", Json{{"id", id},
                                         {"product_id", productId},
                                         {"branch_id", branch},
                                         {"name_ar", "متغير"},
                                         {"name_en", QString("var %1").arg(id)},
                                         {"price_details", "[]"}});
    }

    // Keeps the order of the list, so comparing the result also checks how the service sorted it.
    static QList<qint64> ids(const QList<ProductModel>& list) {
        QList<qint64> out;
        for (const auto& p : list) out.append(p.id);
        return out;
    }
    // Sorts the ids, so a comparison says which variables came along but nothing about their
    // order.
    static QList<qint64> varIds(const ProductModel& p) {
        QList<qint64> out;
        for (const auto& v : p.vars) out.append(v.id);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<ProductLocalService> service;
};

}  // namespace

TEST_F(Products, SalePageFiltersByNameExactBarcodeAvailabilityAndCategory) {
    product(1, "Cola", "6281000000011", 1);
    product(2, "Tea", "6281000000028", 1);
    product(3, "Cake", "6281000000035", 2);
    product(4, "Hidden Cola", "6281000000042", 1, false);

    // Category -1 asks for every category. Product 4 stays out because it is not available for
    // purchase.
    EXPECT_EQ(ids(test::await(service->getProductsByCategoryId(-1, ""))), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(ids(test::await(service->getProductsByCategoryId(1, ""))), (QList<qint64>{1, 2}));
    // An unknown category and no category at all both give an empty list; std::nullopt does not
    // mean "all" the way -1 does.
    EXPECT_TRUE(test::await(service->getProductsByCategoryId(77, "")).isEmpty());
    EXPECT_TRUE(test::await(service->getProductsByCategoryId(std::nullopt, "")).isEmpty());
    // The name match ignores case. "Hidden Cola" holds the text too, but is still left out as
    // unavailable.
    EXPECT_EQ(ids(test::await(service->getProductsByCategoryId(-1, "cola"))), (QList<qint64>{1}));
    EXPECT_EQ(ids(test::await(service->getProductsByCategoryId(-1, "6281000000028"))),
              (QList<qint64>{2}));
    // Part of a barcode is not enough here.
    EXPECT_TRUE(test::await(service->getProductsByCategoryId(-1, "628100000002")).isEmpty());
    // A name containing the text is.
    product(5, "Pack 628100000002", "9999", 2);
    // Tea's barcode 6281000000028 begins with this text, yet only product 5, which has it in its
    // name, is returned.
    EXPECT_EQ(ids(test::await(service->getProductsByCategoryId(-1, "628100000002"))),
              (QList<qint64>{5}));
}

TEST_F(Products, BranchLeavesOutProductsWithoutVariablesThereAndOtherBranchesVariables) {
    product(1, "Cola", "1", 1);
    product(2, "Tea", "2", 1);
    product(3, "Cake", "3", 2);
    variable(10, 1, 1);
    variable(11, 1, 2);
    variable(12, 1, 1);
    variable(20, 2, 2);

    // Tea has a variable in branch 2 only and Cake has none, so both drop out for branch 1. Cola
    // stays, without its branch 2 variable 11.
    auto branch1 = test::await(service->getProductsByCategoryId(-1, "", 1));
    ASSERT_EQ(ids(branch1), (QList<qint64>{1}));
    EXPECT_EQ(varIds(branch1[0]), (QList<qint64>{10, 12}));

    // Without a branch both limits fall away: all variables come along, and Cake is listed
    // although it has none.
    auto all = test::await(service->getProductsByCategoryId(-1, "", std::nullopt));
    ASSERT_EQ(ids(all), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(varIds(all[0]), (QList<qint64>{10, 11, 12}));
    EXPECT_EQ(varIds(all[1]), (QList<qint64>{20}));
    EXPECT_TRUE(all[2].vars.isEmpty());

    // The arguments are the product and then the branch: of product 1's variables only 11 is in
    // branch 2. Leaving out the branch gives all three.
    auto vars = test::await(service->getProductVars(1, 2));
    ASSERT_EQ(vars.size(), 1);
    EXPECT_EQ(vars[0].id, 11);
    EXPECT_EQ(test::await(service->getProductVars(1)).size(), 3);
}

TEST_F(Products, SalePagesFollowIdOrder) {
    for (int i = 1; i <= 7; ++i) product(i, QString("P%1").arg(i), QString::number(i), 1);
    // The last two arguments are the page, counted from 1, and its size. Page 2 of size 3 skips
    // ids 1 to 3 and gives 4, 5, 6; page 3 holds just the remaining 7.
    EXPECT_EQ(ids(test::await(service->getProductsByCategoryId(-1, "", std::nullopt, 2, 3))),
              (QList<qint64>{4, 5, 6}));
    EXPECT_EQ(ids(test::await(service->getProductsByCategoryId(-1, "", std::nullopt, 3, 3))),
              (QList<qint64>{7}));
}

TEST_F(Products, ProductWithVarsIncludesUnavailableProducts) {
    product(1, "Hidden", "1", 1, false);
    product(2, "Bare", "2", 1);
    variable(10, 1, 1);
    variable(11, 1, 2);

    auto hidden = test::await(service->getProductWithVars(1));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->isAvailableForPurchase);
    EXPECT_EQ(varIds(*hidden), (QList<qint64>{10, 11}));
    // The branch narrows the variables from 10 and 11 to 11.
    auto inBranch = test::await(service->getProductWithVars(1, 2));
    ASSERT_TRUE(inBranch);
    EXPECT_EQ(varIds(*inBranch), (QList<qint64>{11}));

    // A product without variables is still found, with an empty list; only an unknown id, such as
    // 99, gives no product.
    auto bare = test::await(service->getProductWithVars(2));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->vars.isEmpty());
    EXPECT_FALSE(test::await(service->getProductWithVars(99)));
}

TEST_F(Products, ListSearchesNamesSkuAndPartOfTheBarcode) {
    product(1, "Cola", "6281000000011", 1, true, "SKU-COLA");
    product(2, "Tea", "6281000000028", 2, false, "SKU-TEA");
    product(3, "Cake", "6281000000035", 99);
    variable(10, 2, 1);
    variable(11, 2, 2);

    // "00002" occurs only inside 6281000000028. Tea is not available for purchase, so finding it
    // also shows that this list does not filter on that flag, unlike the sale page.
    auto byBarcode = test::await(service->getAllProducts(1, "00002"));
    ASSERT_EQ(byBarcode.size(), 1);
    const ProductListItemModel& tea = byBarcode[0];
    EXPECT_EQ(tea.product.id, 2);
    EXPECT_EQ(tea.categoryNameEn, "Sweets");
    EXPECT_EQ(tea.unitNameAr, "حبة");
    // Both variables count, though they belong to different branches: the list takes no branch.
    EXPECT_EQ(tea.product.vars.size(), 2);
    EXPECT_EQ(test::await(service->getProductsCount("00002")), 1);

    // The SKU match ignores case as well. Cake was given no SKU and does not match.
    auto bySku = test::await(service->getAllProducts(1, "sku-"));
    ASSERT_EQ(bySku.size(), 2);
    EXPECT_EQ(bySku[0].product.id, 2);  // newest first
    EXPECT_EQ(test::await(service->getProductsCount("sku-")), 2);

    // A product of an unknown category is still listed, without its names.
    auto cake = test::await(service->getAllProducts(1, "Cake"));
    ASSERT_EQ(cake.size(), 1);
    EXPECT_EQ(cake[0].categoryNameEn, "");
    // An empty text counts all three products, with the unavailable Tea and the Cake of unknown
    // category among them.
    EXPECT_EQ(test::await(service->getProductsCount("")), 3);
    EXPECT_EQ(test::await(service->getProductsCount("nothing like it")), 0);
}

TEST_F(Products, ListPageThreeStartsAtTheFortyFirstProduct) {
    test::await(db->transaction([](Tx& tx) {
        for (int i = 1; i <= 45; ++i)
            tx.insert("products", Json{{"id", i},
                                       {"name_ar", "منتج"},
                                       {"name_en", QString("P%1").arg(i)},
                                       {"barcode", QString::number(i)},
                                       {"category_id", 1},
                                       {"unit_measure_id", 1}});
    }));
    // Pages hold 20 products with the highest id first: page 1 has 45 to 26, page 2 has 25 to 6
    // and page 3 the last five, 5 to 1.
    auto page1 = test::await(service->getAllProducts(1, ""));
    ASSERT_EQ(page1.size(), 20);
    EXPECT_EQ(page1.front().product.id, 45);
    auto page3 = test::await(service->getAllProducts(3, ""));
    ASSERT_EQ(page3.size(), 5);
    EXPECT_EQ(page3.front().product.id, 5);
    EXPECT_EQ(page3.back().product.id, 1);
}

}  // namespace localtest
