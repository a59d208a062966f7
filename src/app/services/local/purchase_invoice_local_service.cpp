/*
 * Stores supplier purchase invoices in the purchase_invoices table and reads them back as models.
 * A write turns the model into JSON and passes it to the shared docs helpers, for an insert inside
 * a transaction job; a read gets rows and maps them through PurchaseInvoiceModel::fromJson. A row
 * whose remoteId is NULL or 0 counts as not uploaded, and setRemoteId with a real id takes it out
 * of that set. The database handle is the only state, so no call depends on an earlier one.
 */
#include "app/services/local/purchase_invoice_local_service.h"

#include <stdexcept>
#include <utility>

#include "app/core/utils/document_code.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"

namespace {

const QString kPurchaseTable = QStringLiteral("purchase_invoices");
const QString kPurchaseRemoteId = QStringLiteral("remoteId");

QList<PurchaseInvoiceModel> toInvoices(const Rows& rows) {
    return docs::mapRows(rows, &PurchaseInvoiceModel::fromJson);
}

}  // namespace

QCoro::Task<PurchaseInvoiceModel> PurchaseInvoiceLocalService::addPurchaseInvoice(
    PurchaseInvoiceModel invoice) {
    const QString deviceId = registeredDeviceId();
    // Must come before toJson below, so that the stored row and the returned model carry the same
    // line ids.
    invoice.assignItemLocalIds();
    // The job owns its row and device id, so it does not reach into this coroutine's `invoice`
    // while it runs.
    auto job = [row = invoice.toJson(), deviceId](Tx& tx) {
        return docs::insertWithCode(tx, kPurchaseTable, row, DocumentCodePrefix::purchaseInvoice, deviceId);
    };
    const docs::SavedDocument saved = co_await db_->transaction(std::move(job));
    invoice.id = saved.id;
    invoice.code = saved.code;
    co_return invoice;
}

QCoro::Task<> PurchaseInvoiceLocalService::updatePurchaseInvoice(PurchaseInvoiceModel invoice) {
    co_await docs::updateWholeRow(db_, kPurchaseTable, invoice.toJson(), invoice.id,
                                  QStringLiteral("purchase invoice"));
    // Reached only when the update did not throw, so a failed one leaves no such line in the log.
    qCInfo(logFor(QStringLiteral("PurchaseInvoiceLocalService"))).noquote()
        << QStringLiteral("Purchase invoice updated: ") + QString::number(invoice.id);
}

QCoro::Task<PaginationResultModel<PurchaseInvoiceModel>>
PurchaseInvoiceLocalService::getInvoicesPaginated(std::optional<qint64> branchId,
                                                  std::optional<QDateTime> startDate, qint64 page,
                                                  QString search,
                                                  std::optional<QDateTime> endDate) {
    docs::PagedQuery query;
    query.select = QStringLiteral("*");
    query.from = kPurchaseTable;
    query.orderBy = QStringLiteral("id DESC");
    query.rule = docs::PageCountRule::atLeastOne;
    auto& c = query.conditions;
    // A search of blanks alone adds no condition and so lists every invoice the other filters let
    // through.
    const QString text = search.trimmed();
    if (!text.isEmpty())
        c.addSearch({QStringLiteral("supplierInvoiceNumber"), QStringLiteral("supplier")}, text);
    // No branch, 0 and negative ids all mean every branch.
    if (branchId && *branchId > 0) {
        // The branch is stored as compact JSON: its "id" is followed by a comma
        // or the closing brace, so 1 does not match 12 or 21.
        const QString id = QString::number(*branchId);
        // Branch 1 gives %"id":1,% and %"id":1}%; the second finds rows where the id is the last
        // key of its object. The parentheses keep the OR one condition beside the others.
        c.add(QStringLiteral("(branch LIKE ? OR branch LIKE ?)"),
              {QStringLiteral("%\"id\":") + id + QStringLiteral(",%"),
               QStringLiteral("%\"id\":") + id + QStringLiteral("}%")});
    }
    c.addDateFrom(QStringLiteral("creationDate"), startDate);
    c.addDateTo(QStringLiteral("creationDate"), endDate);
    docs::PagedRows paged = co_await docs::fetchPage(db_, std::move(query), page);
    co_return co_await docs::readPage<PurchaseInvoiceModel>(std::move(paged),
                                                            &PurchaseInvoiceModel::fromJson);
}

QCoro::Task<QList<PurchaseInvoiceModel>> PurchaseInvoiceLocalService::getAllPurchaseInvoices() {
    // No ORDER BY, so callers must not count on an order.
    co_return toInvoices(co_await db_->query(QStringLiteral("SELECT * FROM purchase_invoices")));
}

QCoro::Task<QList<PurchaseInvoiceModel>> PurchaseInvoiceLocalService::getAllNotUploaded(
    UnreadableRows setAside) {
    // The IS NULL test is needed because NULL = 0 is not true in SQL. getNotUploadedCount repeats
    // this condition; change both together, or the count and the list disagree.
    co_return co_await readRowsAside<PurchaseInvoiceModel>(
        co_await db_->query(QStringLiteral("SELECT * FROM purchase_invoices WHERE remoteId IS NULL "
                                           "OR remoteId = 0 ORDER BY id ASC")),
        &PurchaseInvoiceModel::fromJson, setAside, "code");
}

QCoro::Task<std::optional<PurchaseInvoiceModel>> PurchaseInvoiceLocalService::getById(qint64 id) {
    return docs::readById(db_, kPurchaseTable, id, &PurchaseInvoiceModel::fromJson);
}

QCoro::Task<qint64> PurchaseInvoiceLocalService::getNotUploadedCount() {
    co_return docs::firstInt(co_await db_->query(QStringLiteral(
        "SELECT COUNT(*) as count FROM purchase_invoices WHERE remoteId IS NULL OR remoteId = 0")));
}

QCoro::Task<> PurchaseInvoiceLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    // An id of 0 would leave the invoice among those not uploaded.
    return docs::setRemoteId(db_, kPurchaseTable, kPurchaseRemoteId, id, remoteId);
}

QCoro::Task<QList<PurchaseInvoiceModel>> PurchaseInvoiceLocalService::getBySupplierInvoiceNumber(
    QString number) {
    const Params params{number};
    co_return toInvoices(co_await db_->query(
        QStringLiteral(
            "SELECT * FROM purchase_invoices WHERE supplierInvoiceNumber = ? ORDER BY id ASC"),
        params));
}
