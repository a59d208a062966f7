#pragma once

#include <QCoroTask>

#include "app/models/cashier_invoice_model.h"

class QWidget;

// Opens the return of a saved order once the signed-in employee has an open
// session: the shell's screen stack on the desktop, a route on the mobile
// layout. Used by the invoices list and the invoice display.
QCoro::Task<> openCashierReturnInvoice(QWidget* context, CashierInvoiceModel order);

// Leaves the return screen that holds the widget: pops its route on the
// mobile layout, or the shell's screen stack on the desktop.
void popCashierReturnScreen(QWidget* context);
