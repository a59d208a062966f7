/*
 * Stores returns of goods to suppliers, numbers them per invoice, and keeps what is returned
 * within what was bought. createReturnInvoiceWithinBought reads the earlier returns, checks
 * quantities, picks the number and inserts in one transaction job, while createReturnInvoice
 * stores the code its caller chose and checks no quantity. Both build their row with returnRow and
 * leave the document code to docs::insertWithCode. Earlier returns are found by the supplier's
 * invoice number, through one query that the plain read shares. A remote_id of NULL or 0 marks a
 * return as not uploaded.
 */
#include "app/services/local/purchase_return_local_service.h"

#include "app/core/utils/document_code.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/logging.h"

#include <cmath>
#include <limits>

namespace {

const QString kPurchaseReturnsTable = QStringLiteral("purchase_return_invoices");
// Snake case, unlike the remoteId column of purchase_invoices; the two are not interchangeable.
const QString kPurchaseReturnRemoteId = QStringLiteral("remote_id");

const QLoggingCategory& purchaseReturnsLog() {
    return logFor(QStringLiteral("PurchaseReturnLocalService"));
}

QList<PurchaseReturnInvoicesModel> toReturns(const Rows& rows) {
    return docs::mapRows(rows, &PurchaseReturnInvoicesModel::fromJson);
}

// Shared by the check inside the transaction and by getReturnInvoicesForInvoice, so both see the
// same set of returns. Numbering does not rely on the order, as it looks for the largest number.
const QString kByInvoiceNumber = QStringLiteral(
    "SELECT * FROM purchase_return_invoices WHERE original_invoice_number = ? "
    "ORDER BY created_at DESC");

// The lines go into one column as JSON text. created_at is the time of this call: inside the job
// for createReturnInvoiceWithinBought, before the transaction for createReturnInvoice.
Json returnRow(qint64 branchId, qint64 creatorEmployeeId, qint64 orderRemoteId,
               const QString& invoiceNumber, const QString& returnCode,
               const QList<PurchaseItemDto>& items, qint64 sessionId, double totalReturnAmount) {
    Json lines = Json::array();
    for (const auto& item : items) lines.push_back(item.toJson());
    return Json{{"order_remote_id", orderRemoteId},
                {"return_code", returnCode},
                {"original_invoice_number", invoiceNumber},
                {"created_at", toIsoString(Clock::now())},
                {"return_items", dumpJsonText(lines)},
                {"total_return_amount", totalReturnAmount},
                {"creator_employee_id", creatorEmployeeId},
                {"branch_id", branchId},
                {"session_id", sessionId}};
}

// A small slack so that sums of stored reals (0.1 + 0.2) are not refused.
constexpr double kQuantitySlack = 1e-9;

}  // namespace

// Compares numbers, not text: RET-A-7-2 and RET-A-7-10 give 2 and 10, so the next is 11. Going by
// the largest rather than by how many there are keeps a gap in the numbers from leading to one
// already taken.
qint64 nextPurchaseReturnNumber(const QList<PurchaseReturnInvoicesModel>& returns) {
    qint64 largest = 0;
    for (const auto& r : returns) {
        // The last dash, because the invoice number inside the code may hold dashes of its own.
        const qsizetype dash = r.returnCode.lastIndexOf(QLatin1Char('-'));
        if (dash < 0) continue;
        bool ok = false;
        const qint64 n = r.returnCode.mid(dash + 1).toLongLong(&ok);
        // A tail too large for qint64 fails to parse as well, and counts 0 like any other text.
        largest = std::max(largest, ok ? n : 0);
    }
    // A stored code at the top of the range must not wrap the next one round.
    return largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
}

QCoro::Task<qint64> PurchaseReturnLocalService::createReturnInvoiceWithinBought(
    qint64 branchId, qint64 creatorEmployeeId, qint64 orderRemoteId, QString invoiceNumber,
    QList<PurchaseItemDto> items, qint64 sessionId, double totalReturnAmount,
    PurchaseReturnLineKeys keys) {
    try {
        const QString deviceId = registeredDeviceId();
        // Captures by value, so the job has its own items and keys. The read, the check and the
        // insert must stay in this one job: apart, another return could be stored between the
        // check and the insert, and both would pass.
        auto job = [=](Tx& tx) -> qint64 {
            const QList<PurchaseReturnInvoicesModel> earlier =
                toReturns(tx.query(kByInvoiceNumber, {invoiceNumber}));
            QHash<QString, double> returned;
            for (const auto& r : earlier)
                for (const PurchaseItemDto& line : r.returnItems) {
                    // A stored NaN or infinity is left out, since it would make the key's sum
                    // non-finite and the check below would then refuse every later return of that
                    // key.
                    const double q = line.quantity.toDouble();
                    if (std::isfinite(q)) returned[keys.keyOfReturned(line)] += q;
                }
            // Summed per key before the check, so that lines sharing a key are judged together:
            // with 5 bought, two lines of 3 would each pass alone, but their 6 is refused.
            // Non-finite quantities are kept here on purpose of the check, which refuses them.
            QHash<QString, double> asked;
            for (const PurchaseItemDto& line : items)
                asked[keys.keyOfReturned(line)] += line.quantity.toDouble();
            for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
                // With 10 bought and 4 returned before, asking 6 gives 10 and passes, asking 7
                // gives 11 and throws. A key the invoice did not buy counts as 0 bought. The
                // isfinite test is needed because NaN > x is false and would slip past the
                // comparison. Only keys asked for now are checked.
                const double total = returned.value(it.key(), 0) + it.value();
                if (!std::isfinite(total) ||
                    total > keys.bought().value(it.key(), 0) + kQuantitySlack)
                    throw PurchaseReturnExceedsBought(it.key());
            }
            // Taken from the list read in this transaction: if invoice A-7 already has RET-A-7-1,
            // n is 2 and the code RET-A-7-2.
            const qint64 n = nextPurchaseReturnNumber(earlier);
            const QString returnCode =
                QStringLiteral("RET-") + invoiceNumber + QLatin1Char('-') + QString::number(n);
            docs::insertWithCode(tx, kPurchaseReturnsTable,
                                 returnRow(branchId, creatorEmployeeId, orderRemoteId,
                                           invoiceNumber, returnCode, items, sessionId,
                                           totalReturnAmount),
                                 DocumentCodePrefix::purchaseReturn, deviceId,
                                 OnConflict::replace);
            // The return's number within its invoice, not the id of the stored row.
            return n;
        };
        co_return co_await db_->transaction(std::move(job));
    } catch (const PurchaseReturnExceedsBought&) {
        // Passed on without a warning in the log. This handler must stay ahead of the
        // std::exception one, which would catch it too, as it derives from std::runtime_error.
        throw;
    } catch (const std::exception& e) {
        qCWarning(purchaseReturnsLog()).noquote()
            << QStringLiteral("Error creating purchase return invoice: ") + e.what();
        throw;
    }
}

QCoro::Task<> PurchaseReturnLocalService::createReturnInvoice(
    qint64 branchId, qint64 creatorEmployeeId, qint64 orderRemoteId, QString invoiceNumber,
    QString returnCode, QList<PurchaseItemDto> items, qint64 sessionId, double totalReturnAmount) {
    try {
        const QString deviceId = registeredDeviceId();
        // Built before the job, which then owns it and needs nothing more from this coroutine.
        Json row = returnRow(branchId, creatorEmployeeId, orderRemoteId, invoiceNumber,
                             returnCode, items, sessionId, totalReturnAmount);
        auto job = [row = std::move(row), deviceId](Tx& tx) {
            docs::insertWithCode(tx, kPurchaseReturnsTable, row, DocumentCodePrefix::purchaseReturn, deviceId,
                                 OnConflict::replace);
        };
        co_await db_->transaction(std::move(job));
    } catch (const std::exception& e) {
        qCWarning(purchaseReturnsLog()).noquote()
            << QStringLiteral("Error creating purchase return invoice: ") + e.what();
        throw;
    }
}

QCoro::Task<qint64> PurchaseReturnLocalService::getMaxReturnReturnCode(QString invoiceNumber) {
    const auto returns = co_await getReturnInvoicesForInvoice(invoiceNumber);
    // Holds for the moment of the read only; createReturnInvoiceWithinBought works out its own
    // number inside its transaction.
    co_return nextPurchaseReturnNumber(returns);
}

QCoro::Task<> PurchaseReturnLocalService::updateReturnInvoice(PurchaseReturnInvoicesModel invoice) {
    co_await docs::updateWholeRow(db_, kPurchaseReturnsTable, invoice.toJson(), invoice.id,
                                  QStringLiteral("purchase return invoice"));
}

QCoro::Task<QList<PurchaseReturnInvoicesModel>>
PurchaseReturnLocalService::getReturnInvoicesForInvoice(QString invoiceNumber) {
    try {
        const Params params{invoiceNumber};
        co_return toReturns(co_await db_->query(
kByInvoiceNumber, params));
    } catch (const std::exception& e) {
        // The failure shows only here: to the caller, the empty list looks the same as an invoice
        // without returns.
        qCWarning(purchaseReturnsLog()).noquote() << QStringLiteral("Error getting return invoices for invoice ") +
                                          invoiceNumber + QStringLiteral(": ") + e.what();
        co_return {};
    }
}

QCoro::Task<QList<PurchaseReturnInvoicesModel>> PurchaseReturnLocalService::getAllNotUploaded(
    UnreadableRows setAside) {
    // Same condition as in getNotUploadedCount; the two must change together.
    co_return co_await readRowsAside<PurchaseReturnInvoicesModel>(
        co_await db_->query(
            QStringLiteral("SELECT * FROM purchase_return_invoices WHERE remote_id IS NULL OR "
                           "remote_id = 0 ORDER BY id ASC")),
        &PurchaseReturnInvoicesModel::fromJson, setAside, "code");
}

QCoro::Task<qint64> PurchaseReturnLocalService::getNotUploadedCount() {
    co_return docs::firstInt(co_await db_->query(
        QStringLiteral("SELECT COUNT(*) as count FROM purchase_return_invoices WHERE "
                       "remote_id IS NULL OR remote_id = 0")));
}

QCoro::Task<> PurchaseReturnLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setRemoteId(db_, kPurchaseReturnsTable, kPurchaseReturnRemoteId, id, remoteId);
}

QCoro::Task<> PurchaseReturnLocalService::setOrderRemoteId(qint64 id, qint64 orderRemoteId) {
    // Writes another column than setRemoteId does, so the return still counts as not uploaded
    // afterwards.
    return docs::setRemoteId(db_, kPurchaseReturnsTable, QStringLiteral("order_remote_id"), id, orderRemoteId);
}
