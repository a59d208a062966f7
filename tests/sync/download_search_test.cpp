// The product searches answer from an index kept in memory beside the
// database: each download, incremental or full, must reach the next search.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data/database/app_database.h"
#include "app/data/database/category_counts.h"
#include "app/repository/product_repository.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/product_local_service.h"
#include "download_fixture.h"

namespace {

using test::DownloadTest;

// What the cashier screen's counts stand for.
const QString kDownloadedCountsSql = QStringLiteral(
    "SELECT c.id AS category_id, COUNT(DISTINCT pv.product_id) AS product_count "
    "FROM categories c LEFT JOIN products p ON p.category_id = c.id "
    "LEFT JOIN product_variables pv ON pv.product_id = p.id AND pv.branch_id = ? "
    "GROUP BY c.id ORDER BY c.sort ASC");

class DownloadSearchTest : public DownloadTest {
protected:
    QList<qint64> saleIds(const QString& text, std::optional<qint64> branch = std::nullopt) {
        QList<qint64> out;
        for (const ProductModel& p :
             test::await(products().getProductsByCategoryId(-1, text, branch, 1, 50)))
            out.append(p.id);
        return out;
    }
    QList<qint64> listIds(const QString& text) {
        QList<qint64> out;
        for (const ProductListItemModel& item : test::await(products().getAllProducts(1, text)))
            out.append(item.product.id);
        return out;
    }
    qint64 listCount(const QString& text) {
        return test::await(products().getProductsCount(text));
    }
    Json& servedRow(const char* table, qint64 id) {
        for (Json& row : served(table))
            if (row.value("id", 0LL) == id) return row;
        throw std::runtime_error("no served row");
    }
    ProductLocalService& products() {
        if (!service) service = std::make_shared<ProductLocalService>(db);
        return *service;
    }

    // The counts a new run shows (kept in the file, or counted and then
    // kept) are the statement's in every branch; after them the file keeps
    // each branch's, so the next download must drop them.
    qint64 countedBranches() {
        return test::await(db->query(QStringLiteral(
                               "SELECT count(*) AS n FROM category_counts WHERE category_id IS NULL")))
            .at(0)["n"]
            .get<qint64>();
    }
    // `keptBefore`: the branches counted before the write are still counted
    // as the new run opens, the write having changed their counts.
    void expectNewRunCounts(const std::string& when, bool keptBefore = true) {
        if (keptBefore) {
            EXPECT_EQ(countedBranches(), 3) << "kept " << when;
        }
        auto run = test::await(AppDatabase::openAt(db->path()));
        CategoryLocalService categories(run);
        for (qint64 branch : {1, 2, 3}) {
            QList<std::pair<qint64, qint64>> shown;
            QList<std::pair<qint64, qint64>> counted;
            for (const CategoryWithProductCount& c :
                 test::await(categories.getCategoriesWithProductCount(branch)))
                shown.append({c.categoryId, c.productCount});
            for (const Json& row : test::await(db->query(kDownloadedCountsSql, {branch})))
                counted.append(
                    {row["category_id"].get<qint64>(), row["product_count"].get<qint64>()});
            EXPECT_EQ(shown, counted) << when << ", branch " << branch;
        }
        EXPECT_EQ(countedBranches(), 3) << when;
    }

    // The branches whose counts the file keeps, ascending.
    QList<qint64> keptBranches() {
        QList<qint64> out;
        for (const Json& row : test::await(db->query(QStringLiteral(
                 "SELECT branch_id FROM category_counts WHERE category_id IS NULL "
                 "ORDER BY branch_id"))))
            out.append(row["branch_id"].get<qint64>());
        return out;
    }
    // The product form's save: every product and variable downloaded again
    // straight into their tables.
    void saveProduct() {
        ProductRepository products(nullptr, nullptr, nullptr, repo);
        test::await(products.syncProductsAfterSave());
    }
    void signIn(qint64 employee) {
        ConfigModel::Changes changes;
        changes.userLoggedInId = employee;
        test::await(configRepo->update(changes));
    }

    std::shared_ptr<ProductLocalService> service;
};

TEST_F(DownloadSearchTest, SearchesFollowIncrementalAndFullDownloads) {
    full();
    const QString coffee = QStringLiteral("coffee");
    EXPECT_EQ(saleIds(coffee), (QList<qint64>{1, 8}));
    EXPECT_EQ(listIds(coffee), (QList<qint64>{8, 1}));
    EXPECT_EQ(listCount(coffee), 2);
    EXPECT_TRUE(saleIds(coffee, 3).isEmpty());

    // Tea renamed at the cloud.
    servedRow("products", 2)["name_en"] = "Coffee beans";
    servedRow("products", 2)["updated_at"] = "2025-03-06T10:00:00.000000Z";
    setTenantTime(utc(2025, 3, 6, 11, 0));
    incremental();
    EXPECT_EQ(saleIds(coffee), (QList<qint64>{1, 2, 8}));
    EXPECT_EQ(listIds(coffee), (QList<qint64>{8, 2, 1}));
    EXPECT_EQ(listCount(coffee), 3);

    // Arabic coffee's variables moved to a third branch.
    for (Json& row : served("product_variables")) {
        if (row.value("product_id", 0LL) != 8) continue;
        row["branch_id"] = 3;
        row["updated_at"] = "2025-03-06T11:30:00.000000Z";
    }
    setTenantTime(utc(2025, 3, 6, 12, 0));
    incremental();
    EXPECT_EQ(saleIds(coffee, 3), (QList<qint64>{8}));

    // Coffee gone at the cloud: only a full download removes it.
    auto& rows = served("products");
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const Json& row) { return row.value("id", 0LL) == 1; }),
               rows.end());
    full();
    EXPECT_EQ(saleIds(coffee), (QList<qint64>{2, 8}));
    EXPECT_EQ(listIds(coffee), (QList<qint64>{8, 2}));
    EXPECT_EQ(listCount(coffee), 2);
}

// The downloads write the products and their variables with the triggers
// set aside and count the kept branches again themselves: the next run
// reads counts that are what each download brought, incremental, full or
// straight into the live tables, and a write after them changes them by its
// rows.
TEST_F(DownloadSearchTest, CountsKeptInTheFileFollowEveryDownload) {
    full();
    expectNewRunCounts("after the first download", false);
    servedRow("products", 2)["category_id"] = 2;
    servedRow("products", 2)["updated_at"] = "2025-03-06T10:00:00.000000Z";
    setTenantTime(utc(2025, 3, 6, 11, 0));
    incremental();
    expectNewRunCounts("after a product moved to another category");
    for (Json& row : served("product_variables")) {
        if (row.value("product_id", 0LL) != 8) continue;
        row["branch_id"] = 3;
        row["updated_at"] = "2025-03-06T11:30:00.000000Z";
    }
    setTenantTime(utc(2025, 3, 6, 12, 0));
    incremental();
    expectNewRunCounts("after variables moved to another branch");
    auto& rows = served("products");
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const Json& row) { return row.value("id", 0LL) == 1; }),
               rows.end());
    full();
    expectNewRunCounts("after a product left at the cloud");
    servedRow("products", 8)["category_id"] = 1;
    MasterDataDownload::OnProgress ignore = [](int) {};
    test::await(repo->syncAllTables(
        {QStringLiteral("products"), QStringLiteral("product_variables")}, ignore));
    expectNewRunCounts("after the products written straight into their tables");
    test::await(db->execute(QStringLiteral("UPDATE products SET category_id = 2 WHERE id = 8")));
    expectNewRunCounts("after a write of this run");
}

// The product save writes its pages each in a transaction of its own: the
// kept branches are counted again once, with the last page, not after every
// page (on a year of products each count walks them all), and what the file
// then keeps is what a recount gives.
TEST_F(DownloadSearchTest, TheProductSaveCountsTheKeptBranchesOnceAsItEnds) {
    server.tenant().seedProducts(250);
    full();
    expectNewRunCounts("after the first download", false);
    ASSERT_EQ(keptBranches(), (QList<qint64>{1, 2, 3}));
    // Each time a branch's counts are kept, on the download's connection.
    test::await(db->execute(QStringLiteral("CREATE TEMP TABLE kept_log (branch_id)")));
    test::await(db->execute(QStringLiteral(
        "CREATE TEMP TRIGGER kept_logged AFTER INSERT ON main.category_counts "
        "WHEN NEW.category_id IS NULL BEGIN INSERT INTO kept_log VALUES (NEW.branch_id); END")));
    servedRow("products", 1)["category_id"] = 3;
    servedRow("products", 8)["category_id"] = 1;
    for (Json& row : served("product_variables"))
        if (row.value("product_id", 0LL) == 2) row["branch_id"] = 3;
    server.clearRequests();
    saveProduct();
    EXPECT_EQ(pagesRequested(),
              (QStringList{"products:1", "products:2", "products:3", "product_variables:1",
                           "product_variables:2", "product_variables:3"}));
    QList<std::pair<qint64, qint64>> kept;
    for (const Json& row : test::await(db->query(QStringLiteral(
             "SELECT branch_id, count(*) AS n FROM kept_log GROUP BY branch_id ORDER BY branch_id"))))
        kept.append({row["branch_id"].get<qint64>(), row["n"].get<qint64>()});
    EXPECT_EQ(kept, (QList<std::pair<qint64, qint64>>{{1, 1}, {2, 1}, {3, 1}}));
    expectNewRunCounts("after the product save");
}

// A save that fails half-way has written some pages: the counts they made
// wrong are not left in the file, and the kept branches stay kept.
TEST_F(DownloadSearchTest, AProductSaveThatFailsHalfWayLeavesNoWrongCount) {
    server.tenant().seedProducts(250);
    full();
    expectNewRunCounts("after the first download", false);
    servedRow("products", 1)["category_id"] = 3;
    for (Json& row : served("product_variables"))
        if (row.value("product_id", 0LL) == 2) row["branch_id"] = 3;
    // The products are written; the variables' second page fails.
    auto fault = fake_cloud::FaultRule::answer("GET", QStringLiteral("/mobile/get-pagination"),
                                               500, R"({"message":"down"})", "application/json", 1);
    fault.skip = 4;
    server.addFault(fault);
    EXPECT_ANY_THROW(saveProduct());
    // Counted again as the save failed, rather than by the next screen.
    EXPECT_EQ(keptBranches(), (QList<qint64>{1, 2, 3}));
    expectNewRunCounts("after a failed product save");
}

// Where the cashier signed in works: the download keeps those branches
// counted as it keeps the others, so the first cashier screen there reads
// its counts rather than walking every product. Her branches (1 and 2) and
// the branch of her open session (3) after each kind of download, also one
// that brings nothing and a product save that fails half-way, each with no
// branch kept before.
TEST_F(DownloadSearchTest, EveryDownloadKeepsTheSignedInEmployeesBranchesCounted) {
    full();
    signIn(1);
    test::await(db->execute(QStringLiteral(
        "INSERT INTO sessions (branch_id, employee_id, start_balance, start_date) "
        "VALUES (3, 1, 0, '2025-03-06T08:00:00.000')")));
    enum class Kind { full, incremental, save };
    struct Case {
        std::string name;
        Kind kind;
        bool changes;
        bool fails;
    };
    int minute = 0;
    for (const Case& c : {Case{"full", Kind::full, true, false},
                          Case{"incremental", Kind::incremental, true, false},
                          Case{"incremental with nothing changed", Kind::incremental, false, false},
                          Case{"product save", Kind::save, true, false},
                          Case{"product save failing half-way", Kind::save, true, true}}) {
        test::await(db->execute(QStringLiteral("DELETE FROM category_counts")));
        if (c.changes) {
            servedRow("products", 2)["category_id"] = 1 + minute % 2;
            // Changed after the last download's time, so that each brings it.
            servedRow("products", 2)["updated_at"] =
                QStringLiteral("2025-03-06T11:%1:30.000000Z").arg(minute, 2, 10, QLatin1Char('0'));
        }
        setTenantTime(utc(2025, 3, 6, 11, ++minute));
        if (c.fails) {
            // The products are written; the variables' page fails.
            auto fault = fake_cloud::FaultRule::answer("GET", QStringLiteral("/mobile/get-pagination"),
                                                       500, R"({"message":"down"})",
                                                       "application/json", 1);
            fault.skip = 1;
            server.addFault(fault);
        }
        if (c.kind == Kind::full)
            full();
        else if (c.kind == Kind::incremental)
            incremental();
        else if (c.fails)
            EXPECT_ANY_THROW(saveProduct()) << c.name;
        else
            saveProduct();
        EXPECT_EQ(keptBranches(), (QList<qint64>{1, 2, 3})) << c.name;
        expectNewRunCounts("after the " + c.name + " download");
    }
}

// Setting the triggers aside for a download is only sound while the
// downloaded tables have no trigger but those that keep the counts, which
// the download counts again itself.
TEST_F(DownloadTest, TheDownloadedTablesHaveNoTriggersButTheCountsOnes) {
    std::vector<std::string> countTriggers;
    for (const category_counts::Trigger& trigger : category_counts::triggers())
        countTriggers.push_back(trigger.name);
    for (const QString& table : Schemas::downloadOrder())
        for (const Json& row : test::await(db->query(
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND "
                                "tbl_name = ?"),
                 {table.toStdString()})))
            EXPECT_NE(std::find(countTriggers.begin(), countTriggers.end(),
                                row["name"].get<std::string>()),
                      countTriggers.end())
                << row["name"];
}

}  // namespace
