/*
 * Works out a line's money in whole cents. Amounts passed in or multiplied out go through
 * computedCents, and sums and differences of figures already in cents go through toCents.
 */
#include "app/models/line_cents.h"

#include "helper/text_forms.h"

double LineCents::beforeTax() const {
    return toCents(subtotal - discount);
}

// Each step starts from the rounded figure before it, so the order is fixed. A gross of 9.99 at 10
// % discount and 15 % tax gives discount 1.00, before tax 8.99, tax 1.35 and total 10.34.
LineCents LineCents::atRates(double gross, double discountPercent, double taxPercent) {
    LineCents line;
    line.subtotal = computedCents(gross);
    line.discount = computedCents(line.subtotal * discountPercent / 100);
    line.tax = computedCents(line.beforeTax() * taxPercent / 100);
    line.total = toCents(line.beforeTax() + line.tax);
    return line;
}

// The discount lowers the total but not the subtotal: listed 115 with tax 15 and discount 10 gives
// subtotal 100 and total 105.
LineCents LineCents::ofListed(double listedTotal, double tax, double otherTax, double discount) {
    LineCents line;
    const double listed = computedCents(listedTotal);
    line.tax = computedCents(tax);
    line.otherTax = computedCents(otherTax);
    line.discount = computedCents(discount);
    line.subtotal = toCents(listed - line.tax - line.otherTax);
    line.total = toCents(listed - line.discount);
    return line;
}

LineCents& LineCents::operator+=(const LineCents& other) {
    subtotal = toCents(subtotal + other.subtotal);
    discount = toCents(discount + other.discount);
    tax = toCents(tax + other.tax);
    otherTax = toCents(otherTax + other.otherTax);
    total = toCents(total + other.total);
    return *this;
}
