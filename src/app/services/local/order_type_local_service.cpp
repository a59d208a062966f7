/*
 * Builds one SELECT over a branch's active order types, optionally narrowed by a name search, and
 * hands it with its bound values to the shared query helper.
 */
#include "app/services/local/order_type_local_service.h"

#include "app/services/local/local_service_helpers.h"

namespace {
const QString kByBranchSql = QStringLiteral(
    "SELECT ot.* FROM order_types ot "
    "INNER JOIN order_type_branches otb ON ot.id = otb.order_type_id "
    "WHERE otb.branch_id = ? AND ot.is_active = 1");
// The parentheses keep the OR inside the branch and active filters; without them an English name
// match would pass in any branch.
const QString kNameCondition = QStringLiteral(" AND (ot.name_ar LIKE ? OR ot.name_en LIKE ?)");
const QString kLimit = QStringLiteral(" LIMIT 10");
}  // namespace

OrderTypeLocalService::OrderTypeLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<OrderTypeModel>> OrderTypeLocalService::getOrderTypesByBranch(qint64 branchId,
                                                                               QString search) {
    QString sql = kByBranchSql;
    Params params{branchId};
    if (!search.isEmpty()) {
        sql += kNameCondition;
        // Two patterns for the two name placeholders, after the branch id.
        for (Json& p : likeParams(search, 2)) params.push_back(std::move(p));
    }
    return queryList<OrderTypeModel>(db_, sql + kLimit, std::move(params),
                                     OrderTypeModel::fromJson);
}
