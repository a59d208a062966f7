#pragma once

#include "app/models/session_model.h"
#include "helper/num.h"

class CashierInvoiceModel;
class Tx;

// What one saved document adds to its session's running totals. Applied
// inside the save's own transaction, so the totals move only by increments
// and never from a copy read before an await. The opening balance never
// changes.
struct SessionTotalsDelta {
    Num totalSales;
    Num totalReturns;
    Num totalDiscounts;
    qint64 numberOfInvoices = 0;
    qint64 numberOfReturnInvoices = 0;
    Num totalPaymentCash;
    Num totalVisaPayment;

    // The order's total, one invoice, its "cash" payment up to what the other
    // payments left due, its "card" payments and its discount in money.
    static SessionTotalsDelta forOrder(const CashierInvoiceModel& order);
    // A cashier return of that amount. Sales returns have none: the
    // back-office sale they undo never went through the drawer.
    static SessionTotalsDelta forReturn(Num amount);

    InformationSession applyTo(const InformationSession& info) const;
};

// Reads the session's totals, adds the delta and writes that column back, all
// on the job's transaction. A session that is gone fails the job.
void applySessionTotals(Tx& tx, qint64 sessionId, const SessionTotalsDelta& delta);
