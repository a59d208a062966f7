/*
 * Checks that the look-up indexes on products and product_variables exist, that SQLite's planner
 * picks them, and that searches and scans still name the right products. Index use is judged from
 * the text of EXPLAIN QUERY PLAN, results from what CashierRepository returns. The repository
 * tests first add products with sellable(), then change branch or availability by SQL, and only
 * then query. The last test does without the fixture: it builds a bare database file by hand and
 * opens it through AppDatabase.
 */
#include <SQLiteCpp/SQLiteCpp.h>

#include "app/services/local/product_search_index.h"
#include "cashier_fixture.h"
#include "support/log_capture.h"

namespace {

// Adds nothing to the base fixture; the separate type gives these tests a suite name of their own.
class CatalogueIndexTest : public cashier_test::CashierTest {};

// Keeps the order of product.vars, so comparing two of these lists also compares the order of the
// variables.
QList<qint64> catalogueVarIds(const ProductModel& product) {
    QList<qint64> ids;
    for (const ProductVariableModel& var : product.vars) ids.append(var.id);
    return ids;
}

TEST_F(CatalogueIndexTest, TheFileKeepsItsVersionAndGainsTheLookUpIndexes) {
    EXPECT_EQ(value(QStringLiteral("PRAGMA user_version")), AppDatabase::kVersion);
    Json names = Json::array();
    for (const Json& row : rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name IN "
             "('products','product_variables') ORDER BY name")))
        names.push_back(row["name"]);
    // The whole list is compared, so another index on either table fails here until it is added.
    // The order is SQLite's byte order: '_' sorts before 's', which puts idx_product_variables_
    // ahead of idx_products_.
    EXPECT_EQ(names, Json::array({"idx_product_variables_product_branch",
                                  "idx_product_variables_product_id", "idx_products_barcode",
                                  "idx_products_category"}));

    QString plan;
    for (const Json& row : rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM products WHERE barcode = ?"),
                                {"100000001"}))
        plan += QString::fromStdString(row["detail"].get<std::string>()) + u'\n';
    // SQLite writes COVERING when the index alone can answer the query without reading the table
    // row. Either wording proves the barcode look-up is no full scan.
    EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX idx_products_barcode")) ||
                plan.contains(QStringLiteral("USING INDEX idx_products_barcode")))
        << plan.toStdString();
}

TEST_F(CatalogueIndexTest, TheBranchTestOfThePageLooksVariablesUpByProduct) {
    QString plan;
    // A LIKE pattern that starts with % cannot seek in an index, so products may be walked row by
    // row. The EXISTS part can then run for many rows, which is why its look-up must be indexed.
    for (const Json& row : rows(QStringLiteral(
             "EXPLAIN QUERY PLAN SELECT p.* FROM products p WHERE (p.name_ar LIKE ? OR p.name_en LIKE ? "
             "OR barcode = ?) AND EXISTS (SELECT 1 FROM product_variables pv WHERE pv.product_id = p.id "
             "AND pv.branch_id = ?) ORDER BY p.id LIMIT 50"),
                                {"%a%", "%a%", "a", 1}))
        plan += QString::fromStdString(row["detail"].get<std::string>()) + u'\n';
    // The name stops at the shared prefix, so the planner may choose either the product_branch or
    // the product_id index.
    EXPECT_TRUE(plan.contains(QStringLiteral("idx_product_variables_product_"))) << plan.toStdString();
}

// The barcode match, the branch and the page order give the same rows as
// before the indexes.
TEST_F(CatalogueIndexTest, PagesListWhatTheBranchSells) {
    sellable(1, "Tea", "100000001");
    sellable(2, "Tea cake", "100000002");
    sellable(3, "Coffee", "1000");
    // Both teas match "Tea" by name; moving product 2 to branch 2 leaves only product 1 for branch
    // 1.
    sql(QStringLiteral("UPDATE product_variables SET branch_id = 2 WHERE product_id = 2"));
    auto repo = get<CashierRepository>();
    // "1000" also begins the barcodes 100000001 and 100000002, so a prefix match would return more
    // than Coffee.
    const auto byCode = test::await(repo->getProducts(-1, 1, QStringLiteral("1000")));
    ASSERT_EQ(byCode.size(), 1);
    EXPECT_EQ(byCode[0].id, 3);
    const auto byName = test::await(repo->getProducts(-1, 1, QStringLiteral("Tea")));
    ASSERT_EQ(byName.size(), 1);
    EXPECT_EQ(byName[0].id, 1);
    EXPECT_EQ(test::await(repo->getProducts(-1, 1, {}, 2)).size(), 1);
}

// A scan is looked up through the barcode index alone; the sale page of the
// same code, answered from the search index, must name the same product for
// it (the supermarket view once took the page's first product with the code)
// with the same variables, or none.
TEST_F(CatalogueIndexTest, AScanFindsTheProductThePageFromTheSearchIndexFinds) {
    sellable(1, "Tea", "100000001");
    sellable(2, "Tea 100000001 pack", "777");  // its name holds another's code
    sellable(3, "Cake", "300", 10, 10, 8, 2, true, 2);  // another category, two variables
    sellable(4, "Hidden", "400");
    sql(QStringLiteral("UPDATE products SET is_available_for_purchase = 0 WHERE id = 4"));
    sellable(5, "Far", "500");
    sql(QStringLiteral("UPDATE product_variables SET branch_id = 2 WHERE product_id = 5"));
    // The twins share a barcode and the higher id is added first, so the expected answer, 6,
    // cannot come from insertion order.
    sellable(7, "Twin B", "600");
    sellable(6, "Twin A", "600");
    auto repo = get<CashierRepository>();
    test::await(repo->prepareProductSearch());
    // Taken after the search index is prepared, so a later rebuild would show as a changed count
    // at the end.
    const int builds = ProductSearchIndex::builds();

    // Besides the products above, the codes include 999, which nothing carries, and 10000000,
    // which is only the start of product 1's barcode and so must not be found by a scan.
    for (const char* code : {"100000001", "777", "300", "400", "500", "600", "999", "10000000", ""}) {
        SCOPED_TRACE(code);
        std::optional<ProductModel> fromPage;
        // A page can also list products whose name holds the code, as product 2's does for
        // 100000001, so only an equal barcode counts.
        for (const ProductModel& p : test::await(repo->getProducts(-1, 1, QString::fromUtf8(code))))
            if (p.barcode == QString::fromUtf8(code)) {
                fromPage = p;
                break;
            }
        const std::optional<ProductModel> scanned =
            test::await(repo->getScannedProduct(QString::fromUtf8(code)));
        // Once this holds, a scanned product means fromPage is set too, so both can be
        // dereferenced after the continue.
        ASSERT_EQ(scanned.has_value(), fromPage.has_value());
        if (!scanned) continue;
        EXPECT_EQ(scanned->id, fromPage->id);
        EXPECT_EQ(scanned->toJson(), fromPage->toJson());
        EXPECT_EQ(catalogueVarIds(*scanned), catalogueVarIds(*fromPage));
    }
    EXPECT_EQ(ProductSearchIndex::builds(), builds) << "the pages did not come from the search index";
    EXPECT_EQ(test::await(repo->getScannedProduct(QStringLiteral("600")))->id, 6);
    // Pinned separately because the loop only asks that page and scan agree; both wrongly finding
    // product 5 would pass there.
    EXPECT_FALSE(test::await(repo->getScannedProduct(QStringLiteral("500"))));
}

}  // namespace

namespace {

// The indexes only speed look-ups up: a file whose catalogue tables cannot
// take them still opens.
TEST(CatalogueIndexOpen, AFileRefusingTheIndexesStillOpens) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("app_database.db"));
    {
        // The inner block closes this connection before AppDatabase opens the same file.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // With id as its only column, products cannot take an index on barcode.
        raw.exec("CREATE TABLE products (id INTEGER PRIMARY KEY)");
        raw.exec("PRAGMA user_version = 26");
    }
    // Must exist before openAt, since the message is logged during opening.
    test::LogCapture log;
    std::shared_ptr<Database> db = test::await(AppDatabase::openAt(path));
    ASSERT_TRUE(db);
    EXPECT_TRUE(log.has("AppDatabase: Look-up index not made:"));
    const Rows names = test::await(db->query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%' "
                       "AND tbl_name IN ('products', 'product_variables') ORDER BY name")));
    // The two product_variables indexes are still made, so a refusal on products does not stop the
    // others. ASSERT guards the element reads below.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]["name"], "idx_product_variables_product_branch");
    EXPECT_EQ(names[1]["name"], "idx_product_variables_product_id");
}

}  // namespace
