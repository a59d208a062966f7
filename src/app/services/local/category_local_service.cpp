#include "app/services/local/category_local_service.h"

#include "app/data/database/database.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/product_search_index.h"

namespace {
const QString kWithCountSql = QStringLiteral(
    "SELECT c.id AS category_id, c.name_ar, c.name_en, "
    "COUNT(DISTINCT pv.product_id) AS product_count FROM categories c "
    "LEFT JOIN products p ON p.category_id = c.id "
    "LEFT JOIN product_variables pv ON pv.product_id = p.id AND pv.branch_id = ? "
    "GROUP BY c.id ORDER BY c.sort ASC");
// The same categories in the same order, their counts taken from the
// search index.
const QString kCategoriesSql = QStringLiteral(
    "SELECT c.id AS category_id, c.name_ar, c.name_en FROM categories c "
    "GROUP BY c.id ORDER BY c.sort ASC");
const QString kAllSql = QStringLiteral(
    "SELECT c.id AS category_id, c.name_ar, c.name_en, 0 AS product_count "
    "FROM categories c ORDER BY c.sort ASC");
}  // namespace

CategoryLocalService::CategoryLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<CategoryWithProductCount>> CategoryLocalService::getCategoriesWithProductCount(
    qint64 branchId) {
    // No index of the file serves the count: the engine makes a temporary
    // one each time, a tenth of a second with 100,000 products. The search
    // index, when current, holds each product's category and branches.
    auto job = [branchId](Tx& tx) {
        const ProductSearchIndex* index = ProductSearchIndex::currentUnbuilt(tx);
        if (!index) return tx.query(kWithCountSql, {branchId});
        const std::unordered_map<qint64, qint64> counts = index->categoryCounts(branchId);
        Rows rows = tx.query(kCategoriesSql);
        for (Json& row : rows) {
            const Json& id = row["category_id"];
            const auto found =
                id.is_number_integer() ? counts.find(id.get<qint64>()) : counts.end();
            row["product_count"] = found == counts.end() ? qint64(0) : found->second;
        }
        return rows;
    };
    const Rows rows = co_await db_->run(std::move(job));
    co_return readRows<CategoryWithProductCount>(rows, CategoryWithProductCount::fromJson);
}

QCoro::Task<QList<CategoryWithProductCount>> CategoryLocalService::getAllCategories() {
    return queryList<CategoryWithProductCount>(db_, kAllSql, Params{},
                                               CategoryWithProductCount::fromJson);
}
