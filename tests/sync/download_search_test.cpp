// The product searches answer from an index kept in memory beside the
// database: each download, incremental or full, must reach the next search.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "app/services/local/product_local_service.h"
#include "download_fixture.h"

namespace {

using test::DownloadTest;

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

}  // namespace
