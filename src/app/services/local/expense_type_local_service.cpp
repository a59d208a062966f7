/*
 * Reads the expense types marked active from the local database, lowest sort number first, by
 * passing one fixed statement without parameters to the shared list helper.
 */
#include "app/services/local/expense_type_local_service.h"

#include "app/services/local/local_service_helpers.h"

namespace {
const QString kActiveSql =
    QStringLiteral("SELECT * FROM expense_types WHERE is_active = 1 ORDER BY sort ASC");
}  // namespace

ExpenseTypeLocalService::ExpenseTypeLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<ExpenseTypeModel>> ExpenseTypeLocalService::getActiveExpenseTypes() {
    return queryList<ExpenseTypeModel>(db_, kActiveSql, Params(), ExpenseTypeModel::fromJson);
}
