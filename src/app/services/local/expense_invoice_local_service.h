#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "app/data/database/database.h"
#include "app/models/expense_invoice_model.h"
#include "app/services/local/unreadable_rows.h"

// Expense invoices and their lines (tables expense_invoices and
// expense_invoice_items).
class ExpenseInvoiceLocalService {
public:
    explicit ExpenseInvoiceLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Header, final code and lines in one transaction; gives the invoice with
    // its new id, its code and its lines numbered from 1.
    QCoro::Task<ExpenseInvoiceModel> addExpenseInvoice(ExpenseInvoiceModel invoice);
    QCoro::Task<QList<ExpenseInvoiceModel>> getAllExpenseInvoices();
    // With its lines; nothing when it is gone.
    QCoro::Task<std::optional<ExpenseInvoiceModel>> getById(qint64 id);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<ExpenseInvoiceModel>> getAllNotUploaded(UnreadableRows setAside = nullptr);
    QCoro::Task<qint64> getNotUploadedCount();
    QCoro::Task<> markSynced(qint64 localId, qint64 remoteId);
    // The invoice stays pending with the error text.
    QCoro::Task<> markFailed(qint64 localId, QString error);

private:
    QCoro::Task<QList<ExpenseInvoiceModel>> readInvoices(QString sql, Params params = {},
                                                         UnreadableRows setAside = nullptr);
    std::shared_ptr<Database> db_;
};
