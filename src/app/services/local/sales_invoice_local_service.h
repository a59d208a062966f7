#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/data/database/database.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/services/local/unreadable_rows.h"

// A new invoice whose number another stored invoice already carries.
class DuplicateInvoiceNumber : public std::runtime_error {
public:
    explicit DuplicateInvoiceNumber(const QString& number)
        : std::runtime_error("Invoice number already stored: " + number.toStdString()) {}
};

// Back-office sales invoices (table sales_invoices).
class SalesInvoiceLocalService {
public:
    explicit SalesInvoiceLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // "INV-<year>-" and one more than the largest serial stored under that
    // prefix (an unreadable one counts 0), at least four digits.
    QCoro::Task<QString> generateNextInvoiceNumber(int year);
    // The invoice as stored: lines numbered from 1, its own id in invoiceId
    // and its code, all written in one transaction. A number already stored
    // throws DuplicateInvoiceNumber and stores nothing.
    QCoro::Task<SalesInvoiceModel> addSalesInvoice(SalesInvoiceModel invoice);
    QCoro::Task<> updateSalesInvoice(SalesInvoiceModel invoice);
    // The cloud's id alone; a missing row is no error.
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    // The text is used as given and always searched. A branch id above 0
    // keeps that branch's invoices; the dates bound the creation day.
    QCoro::Task<PaginationResultModel<SalesInvoiceModel>> getInvoicesPaginated(
        qint64 page, QString search, std::optional<qint64> branchId = std::nullopt,
        std::optional<QDateTime> from = std::nullopt, std::optional<QDateTime> to = std::nullopt);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<SalesInvoiceModel>> getAllNotUploaded(UnreadableRows setAside = nullptr);
    // Nothing when it is gone.
    QCoro::Task<std::optional<SalesInvoiceModel>> getById(qint64 id);
    QCoro::Task<qint64> getNotUploadedCount();

private:
    std::shared_ptr<Database> db_;
};
