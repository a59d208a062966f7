/*
 * Stores and reads the returns made against sales invoices. Both create methods insert the row and
 * fill in its return_code in one transaction; the checked one first confirms, in that same
 * transaction, that the session is open and the quantities still fit. Its check and
 * getAllReturnInvoicesForInvoice run the same history query, so a caller sees the rows the check
 * counts. Errors are logged and rethrown, except in the lookup by session, which answers with an
 * empty list.
 */
#include "app/services/local/sales_return_local_service.h"

#include "app/core/utils/document_code.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QString kReturns = QStringLiteral("sales_return_invoices");

const QLoggingCategory& salesReturnLog() {
    return logFor(QStringLiteral("SalesReturnLocalService"));
}

// Rows of the invoice by row id, and older rows by number whose invoice_id
// does not name a sales invoice of that number (the old constant did not).
// An empty number matches no older row.
const QString kHistorySql = QStringLiteral(
    "SELECT r.* FROM sales_return_invoices r WHERE r.invoice_id = ?1 OR "
    "(?2 <> '' AND r.original_invoice_number = ?2 AND NOT EXISTS (SELECT 1 FROM sales_invoices s "
    "WHERE s.id = r.invoice_id AND s.invoiceNumber = r.original_invoice_number)) "
    "ORDER BY r.created_at DESC, r.id DESC");

// A closed session and a missing one both give no row, so callers cannot tell them apart.
const QString kOpenSessionSql =
    QStringLiteral("SELECT 1 FROM sessions WHERE id = ? AND end_date IS NULL LIMIT 1");

}  // namespace

// Checks neither the session nor the quantities; createCheckedReturnInvoice does both before the
// same two writes.
QCoro::Task<> SalesReturnLocalService::createReturnInvoice(Json row) {
    try {
        const QString deviceId = registeredDeviceId();
        auto job = [row = std::move(row), deviceId](Tx& tx) {
            const auto saved =
                docs::insertWithCode(tx, kReturns, row, DocumentCodePrefix::salesReturn, deviceId);
            // The code is known only once insertWithCode returns, so return_code takes a second
            // write. A failure here undoes the insert too.
            tx.update(kReturns, Json{{"return_code", saved.code}}, Json(saved.id));
        };
        co_await db_->transaction(std::move(job));
    } catch (const std::exception& e) {
        qCWarning(salesReturnLog()).noquote()
            << QStringLiteral("Error creating sales return invoice: ") + e.what();
        throw;
    }
}

QCoro::Task<QList<SalesReturnInvoicesModel>> SalesReturnLocalService::getReturnInvoicesForInvoice(
    qint64 branchId, QString invoiceNumber, qint64 sessionId) {
    try {
        // The order follows the placeholders (session, branch, number), not this method's
        // parameter list.
        const Params params{sessionId, branchId, invoiceNumber};
        const Rows rows = co_await db_->query(
            QStringLiteral(
                "SELECT * FROM sales_return_invoices WHERE session_id = ? AND "
                "branch_id = ? AND original_invoice_number = ? ORDER BY created_at DESC"),
            params);
        co_return docs::mapRows(rows, &SalesReturnInvoicesModel::fromJson);
    } catch (const std::exception& e) {
        qCWarning(salesReturnLog()).noquote()
            << QStringLiteral("Error getting sales return invoices: ") + e.what();
        // The caller cannot tell a failed read from an invoice without returns, so quantities must
        // not be decided on this list.
        co_return {};
    }
}

QCoro::Task<QList<SalesReturnInvoicesModel>>
SalesReturnLocalService::getAllReturnInvoicesForInvoice(qint64 invoiceRowId,
                                                        QString invoiceNumber) {
    try {
        const Params params{invoiceRowId, invoiceNumber};
        // The parameters are numbered: ?1 is the row id, and ?2 is the number, used three times.
        // For invoice 7, a return with invoice_id 7 matches directly; one with invoice_id 1 and
        // the same number matches only if sales invoice 1 does not carry that number. One OR keeps
        // a row from being listed twice.
        const Rows rows = co_await db_->query(kHistorySql, params);
        co_return docs::mapRows(rows, &SalesReturnInvoicesModel::fromJson);
    } catch (const std::exception& e) {
        qCWarning(salesReturnLog()).noquote()
            << QStringLiteral("Error getting sales return invoices: ") + e.what();
        throw;
    }
}

// The quantity check weighs `adding`, not the lines inside `row`, so the caller must build both
// from the same return.
QCoro::Task<> SalesReturnLocalService::createCheckedReturnInvoice(Json row, SalesReturnLines sold,
                                                                  QHash<QString, double> adding,
                                                                  qint64 invoiceRowId,
                                                                  QString invoiceNumber) {
    try {
        const QString deviceId = registeredDeviceId();
        auto job = [row = std::move(row), sold = std::move(sold), adding = std::move(adding),
                    invoiceRowId, invoiceNumber = std::move(invoiceNumber), deviceId](Tx& tx) {
            // The session may have been closed since the caller found it open;
            // a return stored in it now would belong to no open drawer.
            const qint64 sessionId = Parse::toIntOrZero(row.value("session_id", Json()));
            // A row without session_id asks for session 0 and is refused unless such a session is
            // open.
            if (tx.query(kOpenSessionSql, {sessionId}).empty())
                throw SalesReturnSessionClosed(sessionId);
            // Read before the insert, so the new return is counted once, through `adding`, and not
            // again among the earlier ones.
            const QList<SalesReturnInvoicesModel> earlier = docs::mapRows(
                tx.query(kHistorySql, {invoiceRowId, invoiceNumber}),
                &SalesReturnInvoicesModel::fromJson);
            // Gives the key of a line that would go over, or an empty string when all fit. With 5
            // sold and 3 returned earlier, adding 2 passes and adding 3 is a breach.
            const QString breach = sold.firstBreach(earlier, adding);
            if (!breach.isEmpty()) throw SalesReturnQuantityExceeded(breach);
            const auto saved =
                docs::insertWithCode(tx, kReturns, row, DocumentCodePrefix::salesReturn, deviceId);
            tx.update(kReturns, Json{{"return_code", saved.code}}, Json(saved.id));
        };
        co_await db_->transaction(std::move(job));
    } catch (const std::exception& e) {
        qCWarning(salesReturnLog()).noquote()
            << QStringLiteral("Error creating sales return invoice: ") + e.what();
        // A bare throw keeps the exception's own type, so a caller can still tell
        // SalesReturnSessionClosed from SalesReturnQuantityExceeded.
        throw;
    }
}
