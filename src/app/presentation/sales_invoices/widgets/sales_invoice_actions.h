#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/models/sales_invoice_model.h"

// What the list, the form and the display share about a stored invoice.

// The customer's name, or the "not specified" text.
QString salesCustomerName(const SalesInvoiceModel& invoice);
QString salesInvoiceTypeTitle(InvoiceType type);
// A remote id of 1 or more.
bool salesInvoiceUploaded(const SalesInvoiceModel& invoice);
// The thermal-width PDF handed to the platform share as "sales_<code>.pdf".
QCoro::Task<> shareSalesInvoice(SalesInvoiceModel invoice);
// The same PDF in the preview dialog, while the screen is still shown.
QCoro::Task<> previewSalesInvoice(QPointer<QWidget> screen, SalesInvoiceModel invoice);
// The display of the invoice: the shell's stack on the desktop, a route on
// the mobile layout.
void openSalesInvoiceDisplay(QWidget* context, const SalesInvoiceModel& invoice, bool mobile);
