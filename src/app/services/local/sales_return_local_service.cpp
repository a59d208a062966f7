#include "app/services/local/sales_return_local_service.h"

#include "app/core/utils/document_code.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QString kReturns = QStringLiteral("sales_return_invoices");

const QLoggingCategory& log() {
    return logFor(QStringLiteral("SalesReturnLocalService"));
}

}  // namespace

QCoro::Task<> SalesReturnLocalService::createReturnInvoice(
    Json row, std::optional<SessionTotalsDelta> delta) {
    try {
        const QString deviceId = registeredDeviceId();
        auto job = [row = std::move(row), delta, deviceId](Tx& tx) {
            const auto saved =
                docs::insertWithCode(tx, kReturns, row, DocumentCodePrefix::salesReturn, deviceId);
            tx.update(kReturns, Json{{"return_code", saved.code}}, Json(saved.id));
            if (delta)
                applySessionTotals(tx, Parse::toIntOrZero(row.value("session_id", Json())), *delta);
        };
        co_await db_->transaction(std::move(job));
    } catch (const std::exception& e) {
        qCWarning(log()).noquote()
            << QStringLiteral("Error creating sales return invoice: ") + e.what();
        throw;
    }
}

QCoro::Task<QList<SalesReturnInvoicesModel>> SalesReturnLocalService::getReturnInvoicesForInvoice(
    qint64 branchId, QString invoiceNumber, qint64 sessionId) {
    try {
        const Params params{sessionId, branchId, invoiceNumber};
        const Rows rows = co_await db_->query(
            QStringLiteral(
                "SELECT * FROM sales_return_invoices WHERE session_id = ? AND "
                "branch_id = ? AND original_invoice_number = ? ORDER BY created_at DESC"),
            params);
        co_return docs::mapRows(rows, &SalesReturnInvoicesModel::fromJson);
    } catch (const std::exception& e) {
        qCWarning(log()).noquote()
            << QStringLiteral("Error getting sales return invoices: ") + e.what();
        co_return {};
    }
}
