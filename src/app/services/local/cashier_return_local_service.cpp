#include "app/services/local/cashier_return_local_service.h"

#include <stdexcept>

#include "app/core/utils/document_code.h"
#include "app/data/database/database.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QString kTable = QStringLiteral("cashier_invoice_returns");
const QString kRemoteId = QStringLiteral("remote_id");

const QLoggingCategory& log() {
    return logFor(QStringLiteral("CashierReturnLocalService"));
}

}  // namespace

QCoro::Task<QList<CashierReturnInvoiceModel>> CashierReturnLocalService::list(
    QString sql, Params params, UnreadableRows setAside) {
    co_return readRows<CashierReturnInvoiceModel>(
        co_await db_->query(std::move(sql), std::move(params)),
        &CashierReturnInvoiceModel::fromJson, setAside, "code");
}

QCoro::Task<> CashierReturnLocalService::createReturnInvoice(
    Json row, std::optional<SessionTotalsDelta> delta) {
    try {
        const QString deviceId = registeredDeviceId();
        auto job = [row = std::move(row), delta, deviceId](Tx& tx) {
            docs::insertWithCode(tx, kTable, row, DocumentCodePrefix::cashierReturn, deviceId);
            if (delta)
                applySessionTotals(tx, Parse::toIntOrZero(row.value("session_id", Json())), *delta);
        };
        co_await db_->transaction(std::move(job));
    } catch (const std::exception& e) {
        qCWarning(log()).noquote() << QStringLiteral("Error creating return invoice: ") + e.what();
        throw;
    }
}

QCoro::Task<> CashierReturnLocalService::updateReturnInvoice(CashierReturnInvoiceModel invoice) {
    co_await docs::updateWholeRow(db_, kTable, invoice.toDbJson(), invoice.id,
                                  QStringLiteral("return invoice"));
}

QCoro::Task<QList<CashierReturnInvoiceModel>>
CashierReturnLocalService::getReturnInvoicesForInvoice(qint64 branchId, QString originalInvoiceCode,
                                                       qint64 sessionId) {
    const Params params{sessionId, branchId, originalInvoiceCode};
    try {
        co_return co_await list(
            QStringLiteral("SELECT * FROM cashier_invoice_returns WHERE session_id = ? AND "
                           "branch_id = ? AND original_invoice_code = ? ORDER BY created_at DESC"),
            params);
    } catch (const std::exception& e) {
        qCWarning(log()).noquote() << QStringLiteral("Error getting return invoices: ") + e.what();
        co_return {};
    }
}

QCoro::Task<QList<CashierReturnInvoiceModel>>
CashierReturnLocalService::getAllReturnInvoicesForInvoice(QString originalInvoiceCode) {
    if (originalInvoiceCode.trimmed().isEmpty()) co_return QList<CashierReturnInvoiceModel>{};
    const Params params{originalInvoiceCode};
    co_return co_await list(
        QStringLiteral("SELECT * FROM cashier_invoice_returns WHERE original_invoice_code = ? "
                       "ORDER BY created_at DESC, id DESC"),
        params);
}

QCoro::Task<QSet<QString>> CashierReturnLocalService::getOriginalInvoiceCodesWithReturns(
    QStringList codes) {
    Params kept;
    QSet<QString> seen;
    for (const QString& code : codes) {
        if (code.trimmed().isEmpty() || seen.contains(code)) continue;
        seen.insert(code);
        kept.push_back(code);
    }
    if (kept.empty()) co_return {};
    auto job = [kept = std::move(kept)](Tx& tx) {
        return docs::queryInChunks(
            tx,
            QStringLiteral("SELECT DISTINCT original_invoice_code FROM cashier_invoice_returns "
                           "WHERE original_invoice_code IN "),
            {}, kept);
    };
    const Rows rows = co_await db_->run(std::move(job));
    QSet<QString> found;
    for (const Json& row : rows) {
        const Json& code = Parse::member(row, "original_invoice_code");
        if (code.is_string()) found.insert(code.get<QString>());
    }
    co_return found;
}

QCoro::Task<QList<CashierReturnInvoiceModel>> CashierReturnLocalService::getNotUploadedBySession(
    qint64 sessionId) {
    return list(QStringLiteral("SELECT * FROM cashier_invoice_returns WHERE session_id = ? AND "
                               "(remote_id IS NULL OR remote_id = 0) ORDER BY id ASC"),
                {sessionId});
}

QCoro::Task<QList<CashierReturnInvoiceModel>> CashierReturnLocalService::getAllNotCreatedOnline(
    UnreadableRows setAside) {
    return list(
        QStringLiteral("SELECT * FROM cashier_invoice_returns WHERE remote_id IS NULL OR "
                       "remote_id = 0 ORDER BY id DESC"),
        {}, std::move(setAside));
}

QCoro::Task<> CashierReturnLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setRemoteId(db_, kTable, kRemoteId, id, remoteId);
}
