/*
 * Stores cashier returns and reads them back by order, by session or by upload state. A save runs
 * as one transaction job that inserts the row with its code and moves the session's totals; the
 * checked save first reads the order's earlier returns in that job, refuses quantities above what
 * is left and prices the rest. Reads that give whole returns share list, which decides whether an
 * unreadable row fails the read or is set aside. A null or zero remote_id marks a return as still
 * to upload, and setRemoteId ends that state.
 */
#include "app/services/local/cashier_return_local_service.h"

#include <QHash>
#include <stdexcept>

#include "app/core/utils/document_code.h"
#include "app/data/database/database.h"
#include "app/models/cashier_return_amounts.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QString kCashierReturnsTable = QStringLiteral("cashier_invoice_returns");
const QString kCashierReturnRemoteId = QStringLiteral("remote_id");
// Used by the quantity check and by getAllReturnInvoicesForInvoice, so both see the same set of
// returns. The id settles the order of returns with an equal created_at.
const QString kOrderReturnsSql = QStringLiteral(
    "SELECT * FROM cashier_invoice_returns WHERE original_invoice_code = ? "
    "ORDER BY created_at DESC, id DESC");

// By code first; an order without one is filed under its number.
const QString kReturnedOrderSql = QStringLiteral(
    "SELECT * FROM cashier_invoices WHERE code = ?1 OR "
    "((code IS NULL OR code = '') AND invoice_number = ?1) "
    "ORDER BY CASE WHEN code = ?1 THEN 0 ELSE 1 END, id DESC LIMIT 1");

// The first key of `lines` that, with what `earlier` took back, passes what
// `order` sold of it; empty when everything fits.
QString firstLineOverSold(const CashierInvoiceModel& order,
                          const QList<CashierReturnInvoiceModel>& earlier,
                          const QList<CashierCartItem>& lines) {
    // Counted in doubles: stored quantities may be anything a file held.
    QHash<QString, double> left;
    // Summed by key, since an order may hold several lines with the same one.
    for (const CashierCartItem& line : order.items) left[returnLineKey(line)] += line.quantity;
    for (const CashierReturnInvoiceModel& r : earlier)
        for (const CashierCartItem& line : r.returnItems)
            left[returnLineKey(line)] -= line.quantity;
    // Each line is taken off as it is checked, so two lines of one return cannot share the same
    // units: with 5 sold and 3 returned, 2 are left; a line of 1 leaves 1, and a second of 2 gives
    // -1 and is reported. A key the order never sold starts at 0, so its first positive quantity
    // is reported too.
    for (const CashierCartItem& line : lines) {
        // Skipped, as taking off a negative quantity would raise what is left for later lines.
        if (line.quantity <= 0) continue;
        const QString key = returnLineKey(line);
        left[key] -= line.quantity;
        if (left.value(key) < 0) return key;
    }
    return {};
}

const QLoggingCategory& cashierReturnsLog() {
    return logFor(QStringLiteral("CashierReturnLocalService"));
}

}  // namespace

// The arguments are taken by value because some callers return this task without awaiting it; the
// coroutine has to own them until it ends.
QCoro::Task<QList<CashierReturnInvoiceModel>> CashierReturnLocalService::list(
    QString sql, Params params, UnreadableRows setAside) {
    co_return co_await readRowsAside<CashierReturnInvoiceModel>(
        co_await db_->query(std::move(sql), std::move(params)),
        &CashierReturnInvoiceModel::fromJson, setAside, "code");
}

QCoro::Task<> CashierReturnLocalService::createReturnInvoice(
    Json row, std::optional<SessionTotalsDelta> delta) {
    try {
        // Read before the job is made and captured by value, so the job carries all it needs.
        const QString deviceId = registeredDeviceId();
        auto job = [row = std::move(row), delta, deviceId](Tx& tx) {
            docs::insertWithCode(tx, kCashierReturnsTable, row, DocumentCodePrefix::cashierReturn, deviceId);
            // Runs after the insert in the same transaction: if the totals fail, the row is undone
            // with them. Without a delta the session is left alone.
            if (delta)
                applySessionTotals(tx, Parse::toIntOrZero(row.value("session_id", Json())), *delta);
        };
        co_await db_->transaction(std::move(job));
    } catch (const std::exception& e) {
        qCWarning(cashierReturnsLog()).noquote() << QStringLiteral("Error creating return invoice: ") + e.what();
        // Logged here but still passed on, so the caller knows that nothing was saved.
        throw;
    }
}

QCoro::Task<> CashierReturnLocalService::createCheckedReturnInvoice(Json row,
                                                                    CashierInvoiceModel order,
                                                                    QList<CashierCartItem> lines) {
    try {
        const QString deviceId = registeredDeviceId();
        auto job = [row = std::move(row), order = std::move(order), lines = std::move(lines),
                    deviceId](Tx& tx) {
            // A row that does not read fails the save: what is left of the
            // order must never be guessed.
            const QList<CashierReturnInvoiceModel> earlier = docs::mapRows(
                tx.query(kOrderReturnsSql, {row.value("original_invoice_code", Json(""))}),
                &CashierReturnInvoiceModel::fromJson);
            // Checked before anything is written; the throw leaves the job and ends the
            // transaction without a row.
            const QString breach = firstLineOverSold(order, earlier, lines);
            if (!breach.isEmpty()) throw CashierReturnQuantityExceeded(breach);
            // Priced against the same earlier list the check used, so quantities and amounts rest
            // on one state of the table.
            const CashierReturnAmounts amounts = CashierReturnAmounts::of(order, lines, earlier);
            // A copy, because the captured row is const inside the job. Amounts already in the row
            // are overwritten.
            Json priced = row;
            priced["total_return_amount"] = amounts.total;
            priced["total_tax_amount"] = amounts.tax;
            docs::insertWithCode(tx, kCashierReturnsTable, priced, DocumentCodePrefix::cashierReturn, deviceId);
            // The delta comes from the amount just priced, which keeps the session's totals in
            // step with the stored row.
            applySessionTotals(tx, Parse::toIntOrZero(row.value("session_id", Json())),
                               SessionTotalsDelta::forReturn(Num(amounts.total)));
        };
        co_await db_->transaction(std::move(job));
    } catch (const std::exception& e) {
        qCWarning(cashierReturnsLog()).noquote() << QStringLiteral("Error creating return invoice: ") + e.what();
        throw;
    }
}

QCoro::Task<> CashierReturnLocalService::updateReturnInvoice(CashierReturnInvoiceModel invoice) {
    // Hands over the whole model, so start from the stored return and not from a partly filled
    // one.
    co_await docs::updateWholeRow(db_, kCashierReturnsTable, invoice.toDbJson(), invoice.id,
                                  QStringLiteral("return invoice"));
}

QCoro::Task<QList<CashierReturnInvoiceModel>>
CashierReturnLocalService::getReturnInvoicesForInvoice(qint64 branchId, QString originalInvoiceCode,
                                                       qint64 sessionId) {
    // In the order of the placeholders (session, branch, code), which is not the order of the
    // arguments.
    const Params params{sessionId, branchId, originalInvoiceCode};
    try {
        // Awaited inside the try, so that a failed query or an unreadable row reaches the catch
        // below.
        co_return co_await list(
            QStringLiteral("SELECT * FROM cashier_invoice_returns WHERE session_id = ? AND "
                           "branch_id = ? AND original_invoice_code = ? ORDER BY created_at DESC"),
            params);
    } catch (const std::exception& e) {
        qCWarning(cashierReturnsLog()).noquote() << QStringLiteral("Error getting return invoices: ") + e.what();
        // Empty can mean a failure as well as no returns, so don't work out what is left to return
        // from this list.
        co_return {};
    }
}

QCoro::Task<QList<CashierReturnInvoiceModel>>
CashierReturnLocalService::getAllReturnInvoicesForInvoice(QString originalInvoiceCode) {
    // An empty code would otherwise match returns stored with an empty original_invoice_code.
    if (originalInvoiceCode.trimmed().isEmpty()) co_return QList<CashierReturnInvoiceModel>{};
    const Params params{originalInvoiceCode};
    co_return co_await list(kOrderReturnsSql, params);
}

QCoro::Task<std::optional<CashierInvoiceModel>> CashierReturnLocalService::findOrderOfReturns(
    QString originalInvoiceCode) {
    // An empty code would match an order stored with an empty one, and the newest of those would
    // pass for the order sought.
    if (originalInvoiceCode.trimmed().isEmpty()) co_return std::nullopt;
    const Params params{originalInvoiceCode};
    const Rows rows = co_await db_->query(kReturnedOrderSql, params);
    if (rows.empty()) co_return std::nullopt;
    co_return CashierInvoiceModel::fromJson(rows.front());
}

QCoro::Task<QSet<QString>> CashierReturnLocalService::getOriginalInvoiceCodesWithReturns(
    QStringList codes) {
    Params kept;
    QSet<QString> seen;
    for (const QString& code : codes) {
        // Blank and repeated codes are dropped, the first of each kept: "A", "", "A", "B" asks for
        // "A" and "B".
        if (code.trimmed().isEmpty() || seen.contains(code)) continue;
        seen.insert(code);
        kept.push_back(code);
    }
    // Nothing to look for, so the database is not asked.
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
        // A code that is not text is passed over rather than failing the whole lookup.
        if (code.is_string()) found.insert(code.get<QString>());
    }
    co_return found;
}

// Oldest first. No set-aside list is given, so one unreadable row fails the whole read.
QCoro::Task<QList<CashierReturnInvoiceModel>> CashierReturnLocalService::getNotUploadedBySession(
    qint64 sessionId) {
    return list(QStringLiteral("SELECT * FROM cashier_invoice_returns WHERE session_id = ? AND "
                               "(remote_id IS NULL OR remote_id = 0) ORDER BY id ASC"),
                {sessionId});
}

// Covers all sessions and branches, newest first, unlike the per-session read above.
QCoro::Task<QList<CashierReturnInvoiceModel>> CashierReturnLocalService::getAllNotCreatedOnline(
    UnreadableRows setAside) {
    return list(
        QStringLiteral("SELECT * FROM cashier_invoice_returns WHERE remote_id IS NULL OR "
                       "remote_id = 0 ORDER BY id DESC"),
        {}, std::move(setAside));
}

// Once a non-zero id is stored, the return no longer appears in the two reads above.
QCoro::Task<> CashierReturnLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setRemoteId(db_, kCashierReturnsTable, kCashierReturnRemoteId, id, remoteId);
}
