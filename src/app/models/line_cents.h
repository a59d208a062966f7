#pragma once

#include <QList>

// One document line's money as it is shown, printed, counted and uploaded:
// each figure rounded to the cent once, here, so that the line's rows add up
// on paper (subtotal − discount + taxes = total) and a document's figures are
// the sums of its lines'. The stored line keeps its quantity, prices and
// rates; only these figures are rounded.
struct LineCents {
    // Before the discount.
    double subtotal = 0;
    double discount = 0;
    double tax = 0;
    // A tax besides `tax` that the total holds (a quotation's tobacco tax).
    double otherTax = 0;
    double total = 0;

    // What the tax is charged on: the subtotal less the discount.
    double beforeTax() const;

    // `gross` (quantity × unit price) less `discountPercent` of it, with
    // `taxPercent` charged on what is left. The discount is taken from the
    // subtotal as printed and the tax from the amount before tax as printed,
    // so a person checking the rows finds the same cents.
    static LineCents atRates(double gross, double discountPercent, double taxPercent);
    // A line of a listed total that already holds its taxes, less an amount
    // of discount; the subtotal is what the listed total leaves once its
    // taxes are taken out.
    static LineCents ofListed(double listedTotal, double tax, double otherTax, double discount);

    // Field by field, in cents (adding cents in binary leaves noise:
    // 0.1 + 0.2 is 0.30000000000000004).
    LineCents& operator+=(const LineCents& other);

    // A document's figures: the sums of its lines' cents.
    template <typename Line, typename CentsOf>
    static LineCents sum(const QList<Line>& lines, CentsOf centsOf) {
        LineCents out;
        for (const Line& line : lines) out += centsOf(line);
        return out;
    }
};
