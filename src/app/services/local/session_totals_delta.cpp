#include "app/services/local/session_totals_delta.h"

#include <stdexcept>

#include "app/data/database/database.h"
#include "app/models/cashier_invoice_model.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

SessionTotalsDelta SessionTotalsDelta::forOrder(const CashierInvoiceModel& order) {
    SessionTotalsDelta d;
    const double charged = order.totalAfterDiscount();
    const double discount = order.discountAmount();
    // The lines' total as the receipt prints it: what was charged and what
    // was taken off it, so sales less discounts is what was charged.
    d.totalSales = Num(toCents(charged + discount));
    d.numberOfInvoices = 1;
    for (const auto& payment : order.appliedPayments())
        if (payment.isCash()) d.totalPaymentCash += payment.amount;
    d.totalVisaPayment = order.getCardAmount();
    d.totalDiscounts = Num(discount);
    return d;
}

SessionTotalsDelta SessionTotalsDelta::forReturn(Num amount) {
    SessionTotalsDelta d;
    d.totalReturns = amount;
    d.numberOfReturnInvoices = 1;
    return d;
}

namespace {

// The drawer moves by whole cents: each amount counts as it was handed over
// or printed (an undiscounted return of 9.11949 pays back 9.12).
void addCents(Num& total, const Num& amount) {
    total = Num(plusCents(total.toDouble(), amount.toDouble()));
}

}  // namespace

InformationSession SessionTotalsDelta::applyTo(const InformationSession& info) const {
    InformationSession s = info;
    addCents(s.totalSales, totalSales);
    addCents(s.totalReturns, totalReturns);
    addCents(s.totalDiscounts, totalDiscounts);
    s.numberOfInvoices += numberOfInvoices;
    s.numberOfReturnInvoices += numberOfReturnInvoices;
    addCents(s.totalPaymentCash, totalPaymentCash);
    addCents(s.totalVisaPayment, totalVisaPayment);
    return s;
}

void applySessionTotals(Tx& tx, qint64 sessionId, const SessionTotalsDelta& delta) {
    const Rows rows =
        tx.query(QStringLiteral("SELECT information_session FROM sessions WHERE id = ? LIMIT 1"),
                 {sessionId});
    if (rows.empty())
        throw std::runtime_error("No session found with id " + std::to_string(sessionId));
    const Json& stored = Parse::member(rows.front(), "information_session");
    // A session row without totals yet starts from zero.
    const InformationSession current =
        stored.is_string() ? InformationSession::fromJsonString(stored.get<QString>())
                           : InformationSession::defaults();
    tx.update(QStringLiteral("sessions"),
              Json{{"information_session", delta.applyTo(current).toJsonString()}},
              Json(sessionId));
}
