#pragma once

#include <QCoroTask>

#include "app/core/enums/enums.h"
#include "app/models/purchase_invoice_model.h"

class QWidget;

// What a stored purchase invoice's buttons do, the same from a list row and
// from its display screen: open it, print it on the chosen paper, print its
// labels, return goods of it, share or preview its PDF.
void runPurchaseInvoiceAction(QWidget* context, const PurchaseInvoiceModel& invoice,
                              ActionTable action);

// The thermal-width PDF handed to the platform share as "purchase_<code>.pdf".
QCoro::Task<> sharePurchaseInvoice(PurchaseInvoiceModel invoice);
