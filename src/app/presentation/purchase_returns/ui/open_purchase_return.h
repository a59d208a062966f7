#pragma once

#include <QCoroTask>

#include "app/models/purchase_invoice_model.h"

class QWidget;

// Opens the return of a stored purchase invoice: the shell's screen stack on
// the desktop, a route on the mobile layout. Used by the purchase invoices
// list and the invoice display.
QCoro::Task<> openPurchaseReturn(QWidget* context, PurchaseInvoiceModel invoice);
