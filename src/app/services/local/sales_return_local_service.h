#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/data/database/database.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/sales_return_lines.h"

// A return would take back more of a line than is left of it.
class SalesReturnQuantityExceeded : public std::runtime_error {
public:
    explicit SalesReturnQuantityExceeded(const QString& key)
        : std::runtime_error("return quantity above what is left of line " + key.toStdString()) {}
};

// The session a return was to be stored in is closed or gone.
class SalesReturnSessionClosed : public std::runtime_error {
public:
    explicit SalesReturnSessionClosed(qint64 sessionId)
        : std::runtime_error("session " + std::to_string(sessionId) + " is not open") {}
};

// Returns against sales invoices (table sales_return_invoices); they stay on
// the device. A return names the session it was made in but never touches
// that session's totals: back-office sales are paid outside the cashier
// drawer, so their refunds do not come out of it either.
class SalesReturnLocalService {
public:
    explicit SalesReturnLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Insert, code and return code in one transaction.
    QCoro::Task<> createReturnInvoice(Json row);
    // Only returns of that session and branch; a failure gives an empty list.
    QCoro::Task<QList<SalesReturnInvoicesModel>> getReturnInvoicesForInvoice(qint64 branchId,
                                                                             QString invoiceNumber,
                                                                             qint64 sessionId);

    // Every return of one invoice, whatever session, branch or employee made
    // it: the rows carrying the invoice's row id, plus rows stored before
    // returns carried it (their invoice_id names no sales invoice of their
    // number), found by the invoice number. Newest first. Throws when the
    // table cannot be read: a missing history must not look like an empty one.
    QCoro::Task<QList<SalesReturnInvoicesModel>> getAllReturnInvoicesForInvoice(
        qint64 invoiceRowId, QString invoiceNumber);
    // As createReturnInvoice, after reading the invoice's earlier returns again
    // inside the same transaction: when any key of `row`'s lines would pass
    // its sold quantity nothing is written and SalesReturnQuantityExceeded is
    // thrown. Two saves racing for the last units cannot both pass. The
    // session `row` names must still be open there, or nothing is written and
    // SalesReturnSessionClosed is thrown.
    QCoro::Task<> createCheckedReturnInvoice(Json row, SalesReturnLines sold,
                                             QHash<QString, double> adding, qint64 invoiceRowId,
                                             QString invoiceNumber);

private:
    std::shared_ptr<Database> db_;
};
