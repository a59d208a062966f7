/*
 * Reads a branch's active restaurant tables and builds each model from its stored row.
 */
#include "app/services/local/tables_local_service.h"

#include "app/models/json_fields.h"
#include "app/services/local/local_service_helpers.h"
#include "helper/parse.h"

namespace {
const QString kTablesByBranchSql = QStringLiteral(
    "SELECT * FROM tables WHERE branch_id = ? AND is_active = 1 ORDER BY name_ar ASC");
}  // namespace

TablesLocalService::TablesLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<TablesModel>> TablesLocalService::getByBranchId(qint64 branchId) {
    // The query keeps only rows whose is_active is 1, so the fallback for a missing flag in
    // _mapRow matters only to its other callers.
    return queryList<TablesModel>(db_, kTablesByBranchSql, Params{branchId},
                                  &TablesLocalService::_mapRow);
}

// Not TablesModel::fromJson: rows hold the flag as an integer, the LAN form
// as a boolean.
TablesModel TablesLocalService::_mapRow(const Json& row) {
    TablesModel t;
    t.id = Field::integer(row, "id");
    t.nameAr = Field::text(row, "name_ar");
    t.nameEn = Field::text(row, "name_en");
    t.branchId = Field::integer(row, "branch_id");
    // A missing flag becomes 1 and so true, while 0 and 2 both give false. Comparing with 1 keeps
    // this in step with the filter in kTablesByBranchSql.
    t.isActive = Parse::toIntOrNull(Parse::member(row, "is_active")).value_or(1) == 1;
    t.capacity = Parse::toIntOrNull(Parse::member(row, "capacity")).value_or(0);
    return t;
}
