/*
 * Saves, updates, lists and numbers the invoices of the sales_invoices table. A save runs its
 * duplicate check, insert and read-back as one transaction job, and the reads turn rows into
 * models through SalesInvoiceModel::fromJson. An invoice counts as not uploaded while remoteId is
 * NULL or 0, so writing a real id with setRemoteId takes it out of getAllNotUploaded and
 * getNotUploadedCount. The number from generateNextInvoiceNumber is not reserved; addSalesInvoice
 * decides whether it is still free.
 */
#include "app/services/local/sales_invoice_local_service.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "app/core/utils/document_code.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"

namespace {

const QString kInvoices = QStringLiteral("sales_invoices");
// This table spells the column in camel case, unlike remote_id in sessions, so the name is handed
// to the helper.
const QString kSalesRemoteId = QStringLiteral("remoteId");

}  // namespace

QCoro::Task<QString> SalesInvoiceLocalService::generateNextInvoiceNumber(int year) {
    const QString prefix = QStringLiteral("INV-") + QString::number(year) + QLatin1Char('-');
    // The prefix holds no LIKE wildcard of its own, and its closing dash keeps INV-2024- from
    // matching INV-20245-0001.
    const Params params{prefix + QStringLiteral("%")};
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT invoiceNumber FROM sales_invoices WHERE invoiceNumber LIKE ?"),
        params);
    // Starting from 0 gives the first invoice of a year the serial 0001.
    qint64 largest = 0;
    for (const Json& row : rows) {
        const Json& value = row.value("invoiceNumber", Json());
        if (!value.is_string()) continue;
        QString number = value.get<QString>();
        // LIKE ignores case: only the prefix as written is a serial of ours.
        if (!number.startsWith(prefix)) continue;
        bool ok = false;
        // INV-2024-0012 leaves "0012", read in base 10 as 12; INV-2024-12b fails to parse and is
        // passed over. Comparing numbers rather than text keeps 10000 above 9999.
        const qint64 n = number.mid(prefix.size()).toLongLong(&ok);
        // The largest serial has no successor: it counts as unreadable.
        if (ok && n > largest && n < std::numeric_limits<qint64>::max()) largest = n;
    }
    // The width pads but does not cut: after 12 comes 0013, after 9999 comes 10000.
    co_return prefix + QStringLiteral("%1").arg(largest + 1, 4, 10, QLatin1Char('0'));
}

QCoro::Task<SalesInvoiceModel> SalesInvoiceLocalService::addSalesInvoice(
    SalesInvoiceModel invoice) {
    const QString deviceId = registeredDeviceId();
    invoice.assignItemLocalIds();
    // Reset before toJson runs below, so the row cannot carry an id the caller's model still held.
    invoice.id = -1;
    auto job = [row = invoice.toJson(), number = invoice.invoiceNumber, deviceId](Tx& tx) {
        // Checked inside the write, so two saves of one number cannot both
        // pass: a sales return finds its invoice by this number.
        if (!tx.query(QStringLiteral("SELECT 1 FROM sales_invoices WHERE invoiceNumber = ?"),
                      {number})
                 .empty())
            throw DuplicateInvoiceNumber(number);
        const docs::SavedDocument saved =
            docs::insertWithCode(tx, kInvoices, row, DocumentCodePrefix::salesInvoice, deviceId);
        // The id exists only after the insert, so invoiceId needs a second write; sharing the
        // transaction, neither is kept without the other.
        tx.update(kInvoices, Json{{"invoiceId", saved.id}}, saved.id);
        // Read back so that the caller gets the row with its new id and code, not the model it
        // passed in.
        const Rows stored =
            tx.query(QStringLiteral("SELECT * FROM sales_invoices WHERE id = ?"), {saved.id});
        return SalesInvoiceModel::fromJson(stored.at(0));
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<> SalesInvoiceLocalService::updateSalesInvoice(SalesInvoiceModel invoice) {
    co_await docs::updateWholeRow(db_, kInvoices, invoice.toJson(), invoice.id,
                                  QStringLiteral("sales invoice"));
    qCInfo(logFor(QStringLiteral("SalesInvoiceLocalService"))).noquote()
        << QStringLiteral("Sales invoice updated: ") + QString::number(invoice.id);
}

QCoro::Task<PaginationResultModel<SalesInvoiceModel>>
SalesInvoiceLocalService::getInvoicesPaginated(qint64 page, QString search,
                                               std::optional<qint64> branchId,
                                               std::optional<QDateTime> from,
                                               std::optional<QDateTime> to) {
    docs::PagedQuery query;
    query.select = QStringLiteral("*");
    query.from = kInvoices;
    // Sorted by row id, while the date filters below work on creationDate.
    query.orderBy = QStringLiteral("id DESC");
    query.key = QStringLiteral("id");
    query.rule = docs::PageCountRule::atLeastOne;
    // A reference into query: conditions must all be added before query is moved into fetchPage.
    auto& c = query.conditions;
    c.addSearch({QStringLiteral("invoiceNumber"), QStringLiteral("customer")}, search);
    if (branchId && *branchId > 0) c.add(QStringLiteral("branchId = ?"), {*branchId});
    c.addDateFrom(QStringLiteral("creationDate"), from);
    c.addDateTo(QStringLiteral("creationDate"), to);
    docs::PagedRows paged = co_await docs::fetchPage(db_, std::move(query), page);
    co_return co_await docs::readPage<SalesInvoiceModel>(std::move(paged),
                                                         &SalesInvoiceModel::fromJson);
}

QCoro::Task<QList<SalesInvoiceModel>> SalesInvoiceLocalService::getAllNotUploaded(
    UnreadableRows setAside) {
    Rows rows = co_await db_->query(QStringLiteral(
        "SELECT * FROM sales_invoices WHERE remoteId IS NULL OR remoteId = 0 ORDER BY id ASC"));
    co_return co_await readRowsAside<SalesInvoiceModel>(std::move(rows), &SalesInvoiceModel::fromJson,
                                                        setAside, "invoiceNumber");
}

QCoro::Task<std::optional<SalesInvoiceModel>> SalesInvoiceLocalService::getById(qint64 id) {
    return docs::readById(db_, kInvoices, id, &SalesInvoiceModel::fromJson);
}

QCoro::Task<qint64> SalesInvoiceLocalService::getNotUploadedCount() {
    // Uses the same condition as getAllNotUploaded, and the two must change together. Rows are
    // counted without being read into models, so one that getAllNotUploaded sets aside still
    // counts.
    co_return docs::firstInt(co_await db_->query(QStringLiteral(
        "SELECT COUNT(*) as count FROM sales_invoices WHERE remoteId IS NULL OR remoteId = 0")));
}

QCoro::Task<> SalesInvoiceLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setRemoteId(db_, kInvoices, kSalesRemoteId, id, remoteId);
}
