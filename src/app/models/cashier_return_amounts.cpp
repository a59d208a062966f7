#include "app/models/cashier_return_amounts.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <exception>

#include "helper/text_forms.h"

QString returnLineKey(const CashierCartItem& line) {
    return QString::number(line.productId) + u'-' + QString::number(line.varId);
}

namespace {

using Cents = qint64;

// Past this no amount is real; held there so that the sums cannot overflow.
constexpr double kMostCents = 1e15;

// Rounded to six places first: a share such as 11.5 × 0.9 is 10.349999… in
// binary and must round as its decimal value does.
Cents centsOf(double value) {
    if (!std::isfinite(value)) return 0;
    const double cents = computedCents(value) * 100;
    return std::llround(std::clamp(cents, -kMostCents, kMostCents));
}

double amountOf(Cents cents) {
    return double(cents) / 100;
}

struct LineFigures {
    double total = 0;
    double tax = 0;
    double tobaccoTax = 0;
    double withoutTax = 0;
};

// Not an amount at all (a damaged row's price, a product past any real
// one): nothing.
double amountOrZero(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// A line whose price cannot be read (no price-type key) pays back nothing
// rather than failing the whole return.
LineFigures returnFiguresOf(const CashierCartItem& line) {
    if (line.quantity <= 0) return {};
    try {
        return {amountOrZero(line.total()), amountOrZero(line.tax()),
                amountOrZero(line.tobaccoTax()), amountOrZero(line.totalWithoutTax())};
    } catch (const std::exception&) {
        return {};
    }
}

// How an order's returns are priced.
struct OrderShare {
    bool discounted = false;
    // The part of each line the customer paid, between 0 and 1.
    double share = 1;
    Cents charged = 0;
    Cents chargedTax = 0;
};

OrderShare shareOf(const CashierInvoiceModel& order) {
    OrderShare s;
    try {
        // A discount past any amount comes only from lines past any amount:
        // nothing was charged for them, nothing is paid back.
        const double discount = order.discountAmount();
        if (std::isfinite(discount) && centsOf(discount) <= 0) return s;
        const ChargedTaxSplit split = order.chargedTaxSplit();
        // As the receipt prints it, the total the discount was taken from.
        const double printed = toCents(order.getTotal());
        const Cents lines =
            std::isfinite(printed) ? std::llround(std::clamp(printed * 100, 0.0, kMostCents)) : 0;
        s.charged = std::max<Cents>(0, centsOf(order.totalAfterDiscount()));
        s.chargedTax = std::clamp<Cents>(centsOf(split.tax), 0, s.charged);
        s.share = lines > 0 ? std::clamp(double(s.charged) / double(lines), 0.0, 1.0) : 0.0;
        s.discounted = true;
    } catch (const std::exception&) {
        // Lines without prices: priced line by line, as without a discount.
        return OrderShare{};
    }
    return s;
}

// Held at the bound like each part, so that no count of lines overflows it.
Cents centsSum(const QList<Cents>& parts) {
    constexpr Cents most = Cents(kMostCents);
    Cents sum = 0;
    for (Cents part : parts) sum = std::clamp<Cents>(sum + part, -most, most);
    return sum;
}

// Moves the parts to add up to `target`, from the last line back: what is
// missing goes to the last lines (each up to its cap, when capped), what is
// too much comes off them, none below 0.
void layOver(QList<Cents>& parts, Cents target, const QList<Cents>* caps) {
    Cents diff = target - centsSum(parts);
    for (qsizetype i = parts.size() - 1; i >= 0 && diff != 0; --i) {
        if (diff > 0) {
            const Cents room = caps ? std::max<Cents>(0, (*caps)[i] - parts[i]) : diff;
            const Cents add = std::min(room, diff);
            parts[i] += add;
            diff -= add;
        } else {
            const Cents take = std::min(parts[i], -diff);
            parts[i] -= take;
            diff += take;
        }
    }
}

struct LineShares {
    QList<Cents> totals;
    QList<Cents> taxes;
    QList<Cents> tobacco;
};

LineShares sharesOf(const QList<LineFigures>& figures, double share) {
    LineShares out;
    for (const LineFigures& f : figures) {
        const Cents total = std::max<Cents>(0, centsOf(f.total * share));
        out.totals << total;
        out.taxes << std::clamp<Cents>(centsOf(f.tax * share), 0, total);
        out.tobacco << std::max<Cents>(0, centsOf(f.tobaccoTax * share));
    }
    return out;
}

// The lines' shares laid over a return's total and VAT; the same for a
// return being made and for one read back, so both show the same lines.
QList<CashierReturnLineAmount> laidOver(const QList<LineFigures>& figures, double share,
                                        Cents total, Cents tax) {
    LineShares s = sharesOf(figures, share);
    total = std::max<Cents>(0, total);
    layOver(s.totals, total, nullptr);
    layOver(s.taxes, std::clamp<Cents>(tax, 0, total), &s.totals);
    QList<CashierReturnLineAmount> lines;
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const Cents beforeTax = s.totals[i] - s.taxes[i];
        lines.append({amountOf(s.totals[i]), amountOf(s.taxes[i]),
                      amountOf(beforeTax - std::min(s.tobacco[i], beforeTax))});
    }
    return lines;
}

QList<LineFigures> returnFiguresOf(const QList<CashierCartItem>& lines) {
    QList<LineFigures> out;
    out.reserve(lines.size());
    for (const CashierCartItem& line : lines) out << returnFiguresOf(line);
    return out;
}

QList<CashierReturnLineAmount> asPriced(const QList<LineFigures>& figures) {
    QList<CashierReturnLineAmount> lines;
    for (const LineFigures& f : figures) lines.append({f.total, f.tax, f.withoutTax});
    return lines;
}

// Whether, with `returning`, nothing of the order is left to return.
bool takesTheLastUnits(const CashierInvoiceModel& order, const QList<CashierCartItem>& returning,
                       const QList<CashierReturnInvoiceModel>& earlier) {
    // Counted in doubles: stored quantities may be anything a file held.
    QHash<QString, double> left;
    for (const CashierCartItem& line : order.items) left[returnLineKey(line)] += line.quantity;
    const auto take = [&left](const QList<CashierCartItem>& lines) {
        for (const CashierCartItem& line : lines) {
            const auto it = left.find(returnLineKey(line));
            if (it != left.end()) *it -= line.quantity;
        }
    };
    for (const CashierReturnInvoiceModel& r : earlier) take(r.returnItems);
    take(returning);
    return std::all_of(left.cbegin(), left.cend(), [](double rest) { return rest <= 0; });
}

}  // namespace

CashierReturnAmounts CashierReturnAmounts::of(const CashierInvoiceModel& order,
                                              const QList<CashierCartItem>& returning,
                                              const QList<CashierReturnInvoiceModel>& earlier) {
    CashierReturnAmounts out;
    const OrderShare s = shareOf(order);
    if (!s.discounted) {
        const QList<LineFigures> figures = returnFiguresOf(returning);
        out.lines = asPriced(figures);
        for (const LineFigures& f : figures) {
            out.total += f.total;
            out.tax += f.tax;
        }
        out.total = amountOrZero(out.total);
        out.tax = amountOrZero(out.tax);
        return out;
    }
    // Only the lines going back share the amounts: a line left at 0 must not
    // take the rest the last line takes, or the screen and the stored return
    // (which holds no such line) would tell different lines.
    QList<CashierCartItem> going;
    for (const CashierCartItem& line : returning)
        if (line.quantity > 0) going << line;
    const QList<LineFigures> figures = returnFiguresOf(going);
    double paidBack = 0;
    double taxPaidBack = 0;
    for (const CashierReturnInvoiceModel& r : earlier) {
        paidBack += amountOrZero(r.totalReturnAmount);
        taxPaidBack += amountOrZero(r.totalTaxAmount);
    }
    const Cents left = std::max<Cents>(0, s.charged - centsOf(paidBack));
    const Cents taxLeft = std::max<Cents>(0, s.chargedTax - centsOf(taxPaidBack));
    Cents total = 0;
    Cents tax = 0;
    if (going.isEmpty()) {
        // Nothing goes back: nothing is paid back, not even the rest.
    } else if (takesTheLastUnits(order, going, earlier)) {
        total = left;
        tax = taxLeft;
    } else {
        const LineShares shares = sharesOf(figures, s.share);
        total = std::min(centsSum(shares.totals), left);
        tax = std::min(centsSum(shares.taxes), taxLeft);
    }
    tax = std::min(tax, total);
    const QList<CashierReturnLineAmount> priced = laidOver(figures, s.share, total, tax);
    qsizetype next = 0;
    for (const CashierCartItem& line : returning)
        out.lines << (line.quantity > 0 ? priced[next++] : CashierReturnLineAmount{});
    out.total = amountOf(total);
    out.tax = amountOf(tax);
    return out;
}

QList<CashierReturnLineAmount> CashierReturnAmounts::linesOf(
    const CashierInvoiceModel* order, const CashierReturnInvoiceModel& stored) {
    const QList<LineFigures> figures = returnFiguresOf(stored.returnItems);
    const OrderShare s = order ? shareOf(*order) : OrderShare{};
    if (order && !s.discounted) return asPriced(figures);
    return laidOver(figures, s.share, centsOf(stored.totalReturnAmount),
                    centsOf(stored.totalTaxAmount));
}
