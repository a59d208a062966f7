/*
 * Saves expense invoices with their lines, reads them back and tracks which are uploaded. Saving
 * inserts the header, settles its code and inserts the lines in one transaction. The methods that
 * return stored invoices go through readInvoices, which fetches each header's lines within the
 * same job. The remoteId column carries the upload state: null or 0 means pending, markSynced
 * fills it, and markFailed records an error without touching it.
 */
#include "app/services/local/expense_invoice_local_service.h"

#include "app/core/utils/document_code.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/clock.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QString kInvoices = QStringLiteral("expense_invoices");
const QString kItems = QStringLiteral("expense_invoice_items");

// The stored form of a line's type, with is_active as true or false.
QString expenseTypeText(const ExpenseTypeModel& type) {
    return dumpJsonText(Json{{"id", type.id},
                             {"name_ar", type.nameAr},
                             {"name_en", type.nameEn},
                             {"is_active", type.isActive},
                             {"sort", type.sort}});
}

}  // namespace

QCoro::Task<ExpenseInvoiceModel> ExpenseInvoiceLocalService::addExpenseInvoice(
    ExpenseInvoiceModel invoice) {
    const bool ownCode = !invoice.code.isEmpty();
    // An invoice that brings its own code needs no device id.
    const QString deviceId = ownCode ? QString() : registeredDeviceId();

    // Satisfies NOT NULL UNIQUE until the id is known; replaced before the
    // commit, so it is never seen outside the job.
    Json header{{"code", QStringLiteral("TEMP-") +
                             QString::number(Clock::now().toMSecsSinceEpoch() * 1000)},
                {"device_id", invoice.deviceId},
                // An empty payee or note is none, as the list's "-" shows.
                {"payee", invoice.payee.isEmpty() ? Json() : Json(invoice.payee)},
                {"expense_date", ExpenseInvoiceModel::formatDate(invoice.expenseDate)},
                {"total_price", invoice.totalPrice}};
    // No key is added for a missing branch or employee, whereas an empty payee or note goes in as
    // an explicit null.
    if (invoice.branch) header["branch"] = dumpJsonText(invoice.branch->toJson());
    if (invoice.employee) header["employee"] = dumpJsonText(invoice.employee->toJson());
    header["receipt_file"] = invoice.receiptFile;
    header["notes"] = invoice.notes.isEmpty() ? Json() : Json(invoice.notes);

    // The lines are renumbered on a copy, whatever numbers they came with. The same copy feeds the
    // stored rows and the returned invoice, so the two agree.
    QList<ExpenseInvoiceItemDto> lines = invoice.items;
    for (qsizetype i = 0; i < lines.size(); ++i) lines[i].localId = i + 1;

    // The lines are copied into the job rather than moved, because the returned invoice needs them
    // after the transaction; the header is not used again.
    auto job = [header = std::move(header), lines, ownCode, code = invoice.code, deviceId](Tx& tx) {
        // The header goes in first: its new id is needed by saveDocumentCode and by the
        // invoice_local_id of every line.
        const qint64 id = tx.insert(kInvoices, header).lastInsertId;
        QString finalCode = code;
        if (ownCode)
            tx.update(kInvoices, Json{{"code", code}}, Json(id));
        else
            finalCode =
                saveDocumentCode(tx, id, DocumentCodePrefix::expenseInvoice, kInvoices, deviceId);
        for (const auto& line : lines) {
            Json row = line.toJson();
            // Sets the type to the text from expenseTypeText, over anything toJson put under that
            // key.
            row["expense_type"] = expenseTypeText(line.expenseType);
            row["invoice_local_id"] = id;
            tx.insert(kItems, row);
        }
        return docs::SavedDocument{id, finalCode};
    };
    const docs::SavedDocument saved = co_await db_->transaction(std::move(job));
    co_return invoice.copyWith({.code = saved.code, .id = saved.id, .items = lines});
}

QCoro::Task<QList<ExpenseInvoiceModel>> ExpenseInvoiceLocalService::readInvoices(
    QString sql, Params params, UnreadableRows setAside) {
    // The list set aside is only touched by this job until the caller
    // resumes after it.
    auto job = [sql = std::move(sql), params = std::move(params), setAside](Tx& tx) {
        // Runs one line query per header, so 50 invoices take 51 queries, all inside the one job.
        // An exception from a line leaves before the invoice is built, so an invoice is not given
        // with only some of its lines.
        const auto read = [&tx](const Json& header) {
            QList<ExpenseInvoiceItemDto> lines;
            const Rows rows = tx.query(QStringLiteral("SELECT * FROM expense_invoice_items WHERE "
                                                      "invoice_local_id = ? ORDER BY local_id ASC"),
                                       {Parse::toIntOrZero(Parse::member(header, "id"))});
            for (const Json& row : rows) lines.append(ExpenseInvoiceItemDto::fromJson(row));
            return ExpenseInvoiceModel::fromHeaderJson(header, lines);
        };
        return readRows<ExpenseInvoiceModel>(tx.query(sql, params), read, setAside, "code");
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<QList<ExpenseInvoiceModel>> ExpenseInvoiceLocalService::getAllExpenseInvoices() {
    // Hands on the task of readInvoices without being a coroutine itself. The SQL is passed by
    // value, so the task still owns its text after this call has returned.
    return readInvoices(QStringLiteral("SELECT * FROM expense_invoices ORDER BY id DESC"));
}

QCoro::Task<std::optional<ExpenseInvoiceModel>> ExpenseInvoiceLocalService::getById(qint64 id) {
    QString sql = QStringLiteral("SELECT * FROM expense_invoices WHERE id = ?");
    Params params{id};
    QList<ExpenseInvoiceModel> found = co_await readInvoices(std::move(sql), std::move(params));
    if (found.isEmpty()) co_return std::nullopt;
    co_return found.front();
}

QCoro::Task<QList<ExpenseInvoiceModel>> ExpenseInvoiceLocalService::getAllNotUploaded(
    UnreadableRows setAside) {
    // Gives the lowest id first, the reverse of getAllExpenseInvoices. The condition has to stay
    // the same as in getNotUploadedCount, or the count and the list would disagree.
    return readInvoices(
        QStringLiteral(
            "SELECT * FROM expense_invoices WHERE remoteId IS NULL OR remoteId = 0 ORDER BY id ASC"),
        {}, std::move(setAside));
}

QCoro::Task<qint64> ExpenseInvoiceLocalService::getNotUploadedCount() {
    co_return docs::firstInt(co_await db_->query(QStringLiteral(
        "SELECT COUNT(*) as count FROM expense_invoices WHERE remoteId IS NULL OR remoteId = 0")));
}

QCoro::Task<> ExpenseInvoiceLocalService::markSynced(qint64 localId, qint64 remoteId) {
    // The error text of an earlier markFailed is cleared in the same update that sets the remote
    // id. A remoteId of 0 would leave the invoice pending.
    Json changes{{"remoteId", remoteId}, {"sync_error", nullptr}};
    co_await db_->update(kInvoices, std::move(changes), Json(localId));
    // Reached only when the update did not throw.
    qCInfo(logFor(QStringLiteral("ExpenseInvoiceLocalService.markSynced"))).noquote()
        << QStringLiteral("Expense invoice synced: local=%1 remote=%2").arg(localId).arg(remoteId);
}

QCoro::Task<> ExpenseInvoiceLocalService::markFailed(qint64 localId, QString error) {
    // As remoteId stays as it was, a pending invoice is given again by the next getAllNotUploaded.
    return docs::setColumns(db_, kInvoices, Json{{"sync_error", error}}, localId);
}
