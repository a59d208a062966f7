#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/data/database/database.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/sales_invoice_model.h"

// Back-office sales invoices (table sales_invoices).
class SalesInvoiceLocalService {
public:
    explicit SalesInvoiceLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    QCoro::Task<> addSalesInvoice(SalesInvoiceModel invoice);
    QCoro::Task<> updateSalesInvoice(SalesInvoiceModel invoice);
    // The cloud's id alone; a missing row is no error.
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    // The text is used as given and always searched.
    QCoro::Task<PaginationResultModel<SalesInvoiceModel>> getInvoicesPaginated(qint64 page,
                                                                               QString search);
    QCoro::Task<QList<SalesInvoiceModel>> getAllNotUploaded();
    QCoro::Task<qint64> getNotUploadedCount();

private:
    std::shared_ptr<Database> db_;
};
