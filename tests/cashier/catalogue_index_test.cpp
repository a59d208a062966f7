#include <SQLiteCpp/SQLiteCpp.h>

#include "cashier_fixture.h"
#include "support/log_capture.h"

namespace {

class CatalogueIndexTest : public cashier_test::CashierTest {};

TEST_F(CatalogueIndexTest, TheFileKeepsItsVersionAndGainsTheLookUpIndexes) {
    EXPECT_EQ(value(QStringLiteral("PRAGMA user_version")), AppDatabase::kVersion);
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

namespace {

// The indexes only speed look-ups up: a file whose catalogue tables cannot
// take them still opens.
TEST(CatalogueIndexOpen, AFileRefusingTheIndexesStillOpens) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("app_database.db"));
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec("CREATE TABLE products (id INTEGER PRIMARY KEY)");
        raw.exec("PRAGMA user_version = 26");
    }
    test::LogCapture log;
    std::shared_ptr<Database> db = test::await(AppDatabase::openAt(path));
    ASSERT_TRUE(db);
    EXPECT_TRUE(log.has("AppDatabase: Look-up index not made:"));
    const Rows names = test::await(db->query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%' "
                       "AND tbl_name IN ('products', 'product_variables')")));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]["name"], "idx_product_variables_product_id");
}

}  // namespace
