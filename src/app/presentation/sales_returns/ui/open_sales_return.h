#pragma once

#include <QCoroTask>

#include "app/models/sales_invoice_model.h"

class QWidget;

// Opens the return of a stored sales invoice: the shell's screen stack on the
// desktop, a route on the mobile layout. Used by the sales invoices list and
// the invoice display.
QCoro::Task<> openSalesReturnInvoice(QWidget* context, SalesInvoiceModel invoice);
