#pragma once

#include <QCoroTask>

#include "app/models/expense_invoice_model.h"

// Creates one expense invoice in the cloud. The expense push needs nothing
// else of the cloud client, and tests script this one call.
class ExpenseInvoiceUploader {
public:
    virtual ~ExpenseInvoiceUploader() = default;
    // The cloud's id of the new expense, 0 when the answer carries none.
    // Failures come as the cloud client raises them.
    virtual QCoro::Task<qint64> createExpenseInvoice(ExpenseInvoiceModel invoice) = 0;
};
