#pragma once

#include <QList>
#include <QString>

#include "app/models/cashier_cart_model.h"
#include "app/models/cashier_invoice_model.h"

// "<product id>-<variable id>": the cart merges lines of one variable, so an
// order holds at most one line per key.
QString returnLineKey(const CashierCartItem& line);

// What one line of a cashier return pays back.
struct CashierReturnLineAmount {
    double total = 0;
    double tax = 0;
    double withoutTax = 0;

    bool operator==(const CashierReturnLineAmount&) const = default;
};

// What a cashier return pays back: the one rule behind the return screen,
// the stored and uploaded return, its ticket and the session's totals.
//
// Without a discount on the order a line pays back what the order priced it
// at (quantity × its unit breakdown, the sums as computed). With one, the
// customer paid only the order's share of its lines (the amount charged over
// the lines' total as printed), so each line pays back its own total and VAT
// times that share, in cents. The returns of one order together never pass
// the amount charged nor the VAT it held: a return is held to what its
// earlier returns left of both, and the return that takes the last units
// back takes exactly that rest.
struct CashierReturnAmounts {
    // One per line given, in their order; 0 for a line of no quantity.
    QList<CashierReturnLineAmount> lines;
    double total = 0;
    double tax = 0;

    // `returning` holds the lines with the quantities going back; `earlier`
    // every return of the order stored so far.
    static CashierReturnAmounts of(const CashierInvoiceModel& order,
                                   const QList<CashierCartItem>& returning,
                                   const QList<CashierReturnInvoiceModel>& earlier);
    // The lines of a stored return as they were priced when it was saved:
    // its stored totals laid over its lines the same way. Without the order
    // (null) the lines are taken at their full price, held to those totals.
    static QList<CashierReturnLineAmount> linesOf(const CashierInvoiceModel* order,
                                                  const CashierReturnInvoiceModel& stored);
};
