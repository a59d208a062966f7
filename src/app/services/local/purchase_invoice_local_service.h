#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>

#include "app/data/database/database.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/services/local/unreadable_rows.h"

// Purchase invoices from suppliers (table purchase_invoices).
class PurchaseInvoiceLocalService {
public:
    explicit PurchaseInvoiceLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // The stored invoice: its lines numbered, its id and code as the insert's
    // transaction wrote them.
    QCoro::Task<PurchaseInvoiceModel> addPurchaseInvoice(PurchaseInvoiceModel invoice);
    QCoro::Task<> updatePurchaseInvoice(PurchaseInvoiceModel invoice);
    // The cloud's id alone; a missing row is no error.
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    QCoro::Task<PaginationResultModel<PurchaseInvoiceModel>> getInvoicesPaginated(
        std::optional<qint64> branchId, std::optional<QDateTime> startDate, qint64 page,
        QString search, std::optional<QDateTime> endDate);
    QCoro::Task<QList<PurchaseInvoiceModel>> getAllPurchaseInvoices();
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<PurchaseInvoiceModel>> getAllNotUploaded(UnreadableRows setAside = nullptr);
    // Nothing when it is gone.
    QCoro::Task<std::optional<PurchaseInvoiceModel>> getById(qint64 id);
    QCoro::Task<qint64> getNotUploadedCount();
    // Every invoice whose supplier number is exactly `number`, lowest id first;
    // the caller decides what more than one means.
    QCoro::Task<QList<PurchaseInvoiceModel>> getBySupplierInvoiceNumber(QString number);

private:
    std::shared_ptr<Database> db_;
};
