/*
 * Reads the tenant's price types, either the whole table or a single default row; both default
 * lookups share one statement, so they select by the same rule.
 */
#include "app/services/local/price_type_local_service.h"

#include "app/services/local/local_service_helpers.h"

namespace {
const QString kDefaultSql =
    QStringLiteral("SELECT * FROM tenant_price_types WHERE is_default = ? LIMIT 1");
const QString kPriceTypesAllSql = QStringLiteral("SELECT * FROM tenant_price_types");
}  // namespace

PriceTypeLocalService::PriceTypeLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<std::optional<PriceTypeModel>> PriceTypeLocalService::getDefault() {
    return queryFirst<PriceTypeModel>(db_, kDefaultSql, Params{1}, PriceTypeModel::fromJson);
}

// Blocks on the caller's Tx instead of queueing a job through db_, so it also sees rows that
// transaction has written but not committed.
std::optional<PriceTypeModel> PriceTypeLocalService::getDefault(Tx& tx) {
    return readFirstRow<PriceTypeModel>(tx.query(kDefaultSql, Params{1}), PriceTypeModel::fromJson);
}

QCoro::Task<QList<PriceTypeModel>> PriceTypeLocalService::getAll() {
    return queryList<PriceTypeModel>(db_, kPriceTypesAllSql, Params(), PriceTypeModel::fromJson);
}
