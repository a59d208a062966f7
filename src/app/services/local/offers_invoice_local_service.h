#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "app/data/database/database.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/services/local/unreadable_rows.h"

// Quotations (table offers_invoices).
class OffersInvoiceLocalService {
public:
    explicit OffersInvoiceLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // A proposal only: nothing is reserved.
    QCoro::Task<QString> generateNextInvoiceNumber(int year);
    // The stored quotation, with the id and code its insert gave it.
    QCoro::Task<OffersInvoiceModel> addOffersInvoice(OffersInvoiceModel invoice);
    QCoro::Task<> updateOffersInvoice(OffersInvoiceModel invoice);
    // The cloud's id alone; a missing row is no error.
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    // The text is used as given and always searched.
    QCoro::Task<PaginationResultModel<OffersInvoiceModel>> getInvoicesPaginated(qint64 page,
                                                                                QString search);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<OffersInvoiceModel>> getAllNotUploaded(UnreadableRows setAside = nullptr);
    // Nothing when it is gone.
    QCoro::Task<std::optional<OffersInvoiceModel>> getById(qint64 id);
    QCoro::Task<qint64> getNotUploadedCount();

private:
    std::shared_ptr<Database> db_;
};
