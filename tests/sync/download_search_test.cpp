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
        if (keptBefore) EXPECT_EQ(countedBranches(), 3) << "kept " << when;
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
