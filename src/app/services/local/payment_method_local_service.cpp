/*
 * Reads payment methods through the shared list helper with two fixed statements, one joined to a
 * branch's links and one over the whole table.
 */
#include "app/services/local/payment_method_local_service.h"

#include "app/services/local/local_service_helpers.h"

namespace {
// The join gives one row per link, so a method linked twice to the branch would come back twice.
// Neither statement has an ORDER BY, so callers can't rely on the order.
const QString kPaymentMethodsByBranchSql = QStringLiteral(
    "SELECT pm.* FROM payment_methods pm "
    "JOIN payment_methods_branches pmb ON pm.id = pmb.payment_method_id "
    "WHERE pmb.branch_id = ? AND pm.is_active = 1");
const QString kAllSql = QStringLiteral("SELECT * FROM payment_methods");
}  // namespace

PaymentMethodLocalService::PaymentMethodLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<PaymentMethodModel>> PaymentMethodLocalService::getActivePaymentMethodsByBranch(
    qint64 branchId) {
    return queryList<PaymentMethodModel>(db_, kPaymentMethodsByBranchSql, Params{branchId},
                                         PaymentMethodModel::fromJson);
}

QCoro::Task<QList<PaymentMethodModel>> PaymentMethodLocalService::getPaymentMethods() {
    return queryList<PaymentMethodModel>(db_, kAllSql, Params(), PaymentMethodModel::fromJson);
}
