#include "cashier_fixture.h"

namespace {

class CatalogueIndexTest : public cashier_test::CashierTest {};

TEST_F(CatalogueIndexTest, TheFileKeepsItsVersionAndGainsTheLookUpIndexes) {
    EXPECT_EQ(value(QStringLiteral("PRAGMA user_version")), 26);
    Json names = Json::array();
    for (const Json& row : rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name IN "
             "('products','product_variables') ORDER BY name")))
        names.push_back(row["name"]);
    EXPECT_EQ(names, Json::array({"idx_product_variables_product_id", "idx_products_barcode"}));

    QString plan;
    for (const Json& row : rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM products WHERE barcode = ?"),
                                {"100000001"}))
        plan += QString::fromStdString(row["detail"].get<std::string>()) + u'\n';
    EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX idx_products_barcode")) ||
                plan.contains(QStringLiteral("USING INDEX idx_products_barcode")))
        << plan.toStdString();
}

TEST_F(CatalogueIndexTest, TheBranchTestOfThePageLooksVariablesUpByProduct) {
    QString plan;
    for (const Json& row : rows(QStringLiteral(
             "EXPLAIN QUERY PLAN SELECT p.* FROM products p WHERE (p.name_ar LIKE ? OR p.name_en LIKE ? "
             "OR barcode = ?) AND EXISTS (SELECT 1 FROM product_variables pv WHERE pv.product_id = p.id "
             "AND pv.branch_id = ?) ORDER BY p.id LIMIT 50"),
                                {"%a%", "%a%", "a", 1}))
        plan += QString::fromStdString(row["detail"].get<std::string>()) + u'\n';
    EXPECT_TRUE(plan.contains(QStringLiteral("idx_product_variables_product_id"))) << plan.toStdString();
}

// The barcode match, the branch and the page order give the same rows as
// before the indexes.
TEST_F(CatalogueIndexTest, PagesListWhatTheBranchSells) {
    sellable(1, "Tea", "100000001");
    sellable(2, "Tea cake", "100000002");
    sellable(3, "Coffee", "1000");
    sql(QStringLiteral("UPDATE product_variables SET branch_id = 2 WHERE product_id = 2"));
    auto repo = get<CashierRepository>();
    const auto byCode = test::await(repo->getProducts(-1, 1, QStringLiteral("1000")));
    ASSERT_EQ(byCode.size(), 1);
    EXPECT_EQ(byCode[0].id, 3);
    const auto byName = test::await(repo->getProducts(-1, 1, QStringLiteral("Tea")));
    ASSERT_EQ(byName.size(), 1);
    EXPECT_EQ(byName[0].id, 1);
    EXPECT_EQ(test::await(repo->getProducts(-1, 1, {}, 2)).size(), 1);
}

}  // namespace
