#include "app/services/local/category_local_service.h"

#include "app/services/local/local_service_helpers.h"

namespace {
const QString kWithCountSql = QStringLiteral(
    "SELECT c.id AS category_id, c.name_ar, c.name_en, "
    "COUNT(DISTINCT pv.product_id) AS product_count FROM categories c "
    "LEFT JOIN products p ON p.category_id = c.id "
    "LEFT JOIN product_variables pv ON pv.product_id = p.id AND pv.branch_id = ? "
    "GROUP BY c.id ORDER BY c.sort ASC");
const QString kAllSql = QStringLiteral(
    "SELECT c.id AS category_id, c.name_ar, c.name_en, 0 AS product_count "
    "FROM categories c ORDER BY c.sort ASC");
}  // namespace

CategoryLocalService::CategoryLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<CategoryWithProductCount>> CategoryLocalService::getCategoriesWithProductCount(
    qint64 branchId) {
    return queryList<CategoryWithProductCount>(db_, kWithCountSql, Params{branchId},
                                               CategoryWithProductCount::fromJson);
}

QCoro::Task<QList<CategoryWithProductCount>> CategoryLocalService::getAllCategories() {
    return queryList<CategoryWithProductCount>(db_, kAllSql, Params{},
                                               CategoryWithProductCount::fromJson);
}
