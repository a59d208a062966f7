#pragma once

#include <QDateTime>

#include "app/models/branch_model.h"
#include "app/models/cashier_invoice_model.h"

namespace test {

// The instant every ticket test is drawn at: 5/3/2025 4:07:09 PM.
QDateTime ticketTestTime();

// A line at a unit price without tax (taxed at 15 % when taxed), under the
// "retail" price type.
CashierCartItem ticketLine(const QString& nameAr, const QString& nameEn, qint64 quantity,
                           double unitPriceWithoutTax, bool taxed = false);

BranchModel sampleBranch();
// Three lines (one multivariate, one Latin), a client, an employee, an order
// type, cash and card payments with change.
CashierInvoiceModel sampleOrder();

}  // namespace test

#include "app/models/session_model.h"

namespace test {

// A cashier return of two lines of the sample order.
CashierReturnInvoiceModel sampleReturn();
// A closed session: start 100, end 560.5, with its running totals.
SessionModel sampleSession();

}  // namespace test
