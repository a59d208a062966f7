#include "app/services/local/sales_invoice_local_service.h"

#include <stdexcept>

#include "app/core/utils/document_code.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"

namespace {

const QString kInvoices = QStringLiteral("sales_invoices");
const QString kRemoteId = QStringLiteral("remoteId");

}  // namespace

QCoro::Task<> SalesInvoiceLocalService::addSalesInvoice(SalesInvoiceModel invoice) {
    const QString deviceId = registeredDeviceId();
    invoice.assignItemLocalIds();
    auto job = [row = invoice.toJson(), deviceId](Tx& tx) {
        docs::insertWithCode(tx, kInvoices, row, DocumentCodePrefix::salesInvoice, deviceId);
    };
    co_await db_->transaction(std::move(job));
}

QCoro::Task<> SalesInvoiceLocalService::updateSalesInvoice(SalesInvoiceModel invoice) {
    co_await docs::updateWholeRow(db_, kInvoices, invoice.toJson(), invoice.id,
                                  QStringLiteral("sales invoice"));
    qCInfo(logFor(QStringLiteral("SalesInvoiceLocalService"))).noquote()
        << QStringLiteral("Sales invoice updated: ") + QString::number(invoice.id);
}

QCoro::Task<PaginationResultModel<SalesInvoiceModel>>
SalesInvoiceLocalService::getInvoicesPaginated(qint64 page, QString search) {
    return docs::searchedPage(db_, kInvoices,
                              {QStringLiteral("invoiceNumber"), QStringLiteral("customer")},
                              std::move(search), page, &SalesInvoiceModel::fromJson);
}

QCoro::Task<QList<SalesInvoiceModel>> SalesInvoiceLocalService::getAllNotUploaded() {
    const Rows rows = co_await db_->query(QStringLiteral(
        "SELECT * FROM sales_invoices WHERE remoteId IS NULL OR remoteId = 0 ORDER BY id ASC"));
    co_return docs::mapRows(rows, &SalesInvoiceModel::fromJson);
}

QCoro::Task<qint64> SalesInvoiceLocalService::getNotUploadedCount() {
    co_return docs::firstInt(co_await db_->query(QStringLiteral(
        "SELECT COUNT(*) as count FROM sales_invoices WHERE remoteId IS NULL OR remoteId = 0")));
}

QCoro::Task<> SalesInvoiceLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setRemoteId(db_, kInvoices, kRemoteId, id, remoteId);
}
