/*
 * Reads the branches linked to one employee and turns each joined row into a BranchModel.
 */
#include "app/services/local/branches_local_service.h"

#include "app/services/local/local_service_helpers.h"

namespace {
// The inner join drops links whose branch row is gone; no order is promised.
const QString kForEmployeeSql = QStringLiteral(
    "SELECT b.* FROM branches b JOIN branch_employees be ON be.branch_id = b.id "
    "WHERE be.employee_id = ?");
}  // namespace

BranchesLocalService::BranchesLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<BranchModel>> BranchesLocalService::getBranchesForEmployee(qint64 employeeId) {
    return queryList<BranchModel>(db_, kForEmployeeSql, Params{employeeId}, BranchModel::fromJson);
}
