/*
 * Looks up suppliers for a search text with one LIKE query over five columns, turning a failure
 * into a logged warning and an empty list.
 */
#include "app/services/local/suppliers_local_service.h"

#include <exception>

#include "app/services/local/local_service_helpers.h"
#include "helper/logging.h"

namespace {
const QString kSearchSql = QStringLiteral(
    "SELECT * FROM suppliers WHERE name LIKE ? OR phone LIKE ? OR address LIKE ? "
    "OR tax_number LIKE ? OR commercial_number LIKE ? LIMIT 10");
}  // namespace

SuppliersLocalService::SuppliersLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<SupplierModel>> SuppliersLocalService::searchSuppliers(QString search) {
    try {
        // The 5 must equal the number of placeholders in kSearchSql. Awaiting inside the try
        // matters: a task returned unawaited would throw past this handler.
        co_return co_await queryList<SupplierModel>(db_, kSearchSql, likeParams(search, 5),
                                                    SupplierModel::fromJson);
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("SuppliersLocalService"))).noquote() << e.what();
    }
    co_return QList<SupplierModel>{};
}
