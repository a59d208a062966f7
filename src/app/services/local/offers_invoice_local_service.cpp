/*
 * Stores and reads quotations in one table, with most statements built by the shared document
 * helpers and this code supplying the table name, the searched columns and the JSON conversion. A
 * new quotation gets its id and code inside the insert's transaction, while its invoice number is
 * proposed by a separate read beforehand. A null or zero remote_id marks a row as not uploaded;
 * the upload list and the count both test for it, and setRemoteId writes that column.
 */
#include "app/services/local/offers_invoice_local_service.h"

#include <stdexcept>

#include "app/core/utils/document_code.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"

namespace {

const QString kOffersTable = QStringLiteral("offers_invoices");
const QString kOffersRemoteId = QStringLiteral("remote_id");

const QLoggingCategory& offersInvoicesLog() {
    return logFor(QStringLiteral("OffersInvoiceLocalService"));
}

}  // namespace

QCoro::Task<QString> OffersInvoiceLocalService::generateNextInvoiceNumber(int year) {
    const QString prefix = QStringLiteral("QUO-") + QString::number(year) + QLatin1Char('-');
    const Params params{prefix + QStringLiteral("%")};
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT invoiceNumber FROM offers_invoices WHERE invoiceNumber LIKE ?"),
        params);
    // Starting from 0 makes the first proposal of a year end in 001.
    qint64 largest = 0;
    for (const Json& row : rows) {
        // A null or non-text number becomes an empty string, which does not parse and so counts as
        // 0.
        const Json& value = row.value("invoiceNumber", Json());
        QString number = value.is_string() ? value.get<QString>() : QString();
        // LIKE ignores case; the prefix is removed only where it stands as
        // written, so "quo-2025-007" counts 0.
        const qsizetype at = number.indexOf(prefix);
        if (at >= 0) number.remove(at, prefix.size());
        bool ok = false;
        const qint64 n = number.toLongLong(&ok);
        // Compared as numbers because text order would put "999" above "1000". With QUO-2025-007
        // and QUO-2025-012 stored, largest ends at 12; a tail such as "12b" does not parse and
        // leaves it unchanged.
        largest = std::max(largest, ok ? n : 0);
    }
    // Three digits is a minimum width: 12 gives "013", while 999 gives "1000".
    co_return prefix + QStringLiteral("%1").arg(largest + 1, 3, 10, QLatin1Char('0'));
}

QCoro::Task<OffersInvoiceModel> OffersInvoiceLocalService::addOffersInvoice(
    OffersInvoiceModel invoice) {
    try {
        const QString deviceId = registeredDeviceId();
        // The job owns copies of the row and device id, so `invoice` stays here to receive the id
        // and code once the transaction has ended.
        auto job = [row = invoice.toJson(), deviceId](Tx& tx) {
            return docs::insertWithCode(tx, kOffersTable, row, DocumentCodePrefix::quotation, deviceId);
        };
        const docs::SavedDocument saved = co_await db_->transaction(std::move(job));
        invoice.id = saved.id;
        invoice.code = saved.code;
        co_return invoice;
    } catch (const std::exception& e) {
        qCWarning(offersInvoicesLog()).noquote() << QStringLiteral("Error adding offers invoice: ") + e.what();
        throw;
    }
}

QCoro::Task<> OffersInvoiceLocalService::updateOffersInvoice(OffersInvoiceModel invoice) {
    const qint64 id = invoice.id.value_or(0);
    co_await docs::updateWholeRow(db_, kOffersTable, invoice.toJson(), id,
                                  QStringLiteral("offers invoice"));
    // Reached only when the update did not throw.
    qCInfo(offersInvoicesLog()).noquote() << QStringLiteral("Offers invoice updated: ") + QString::number(id);
}

QCoro::Task<PaginationResultModel<OffersInvoiceModel>>
OffersInvoiceLocalService::getInvoicesPaginated(qint64 page, QString search) {
    return docs::searchedPage(db_, kOffersTable,
                              {QStringLiteral("invoiceNumber"), QStringLiteral("invoiceNotes")},
                              std::move(search), page, &OffersInvoiceModel::fromJson);
}

QCoro::Task<QList<OffersInvoiceModel>> OffersInvoiceLocalService::getAllNotUploaded(
    UnreadableRows setAside) {
    // Keep this condition the same as in getNotUploadedCount, or the count and the list will
    // disagree.
    Rows rows = co_await db_->query(QStringLiteral(
        "SELECT * FROM offers_invoices WHERE remote_id IS NULL OR remote_id = 0 ORDER BY id ASC"));
    // Long rows are parsed on several pool threads at once, so fromJson must not touch unguarded
    // shared state. A row set aside is named by its invoiceNumber.
    co_return co_await readRowsAside<OffersInvoiceModel>(
        std::move(rows), &OffersInvoiceModel::fromJson, setAside, "invoiceNumber");
}

QCoro::Task<std::optional<OffersInvoiceModel>> OffersInvoiceLocalService::getById(qint64 id) {
    return docs::readById(db_, kOffersTable, id, &OffersInvoiceModel::fromJson);
}

QCoro::Task<qint64> OffersInvoiceLocalService::getNotUploadedCount() {
    co_return docs::firstInt(co_await db_->query(QStringLiteral(
        "SELECT COUNT(*) as count FROM offers_invoices WHERE remote_id IS NULL OR remote_id = 0")));
}

QCoro::Task<> OffersInvoiceLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setRemoteId(db_, kOffersTable, kOffersRemoteId, id, remoteId);
}
