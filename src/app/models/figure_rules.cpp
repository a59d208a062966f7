/*
 * Decides whether amounts typed or computed for a document may be used, and tells the user when
 * not. The fits and allowed functions only judge; the accept functions call them and show a
 * warning on refusal, so a caller should not warn again. The enteredMoney functions bring typed
 * amounts to whole cents and leave what they cannot handle unchanged for a later check to refuse.
 */
#include "app/models/figure_rules.h"

#include <cmath>
#include <optional>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/toasts.h"
#include "helper/json.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace figure_rules {

bool fits(double amount) {
    // The limit itself is already refused, and negative amounts are held to the same size.
    return std::isfinite(amount) && std::abs(amount) < kLimit;
}

bool fits(const LineCents& line) {
    return fits(line.subtotal) && fits(line.discount) && fits(line.tax) && fits(line.otherTax) &&
           fits(line.total) && fits(line.beforeTax());
}

bool fits(const QList<LineCents>& lines) {
    LineCents sum;
    for (const LineCents& line : lines) {
        if (!fits(line)) return false;
        sum += line;
        // Lines that fit one by one can pass the limit together, so the running sum is checked
        // after each line. An empty list fits.
        if (!fits(sum)) return false;
    }
    return true;
}

bool accept(double amount) {
    if (fits(amount)) return true;
    warnNumberTooLong();
    return false;
}

bool accept(const QList<LineCents>& lines) {
    if (fits(lines)) return true;
    warnNumberTooLong();
    return false;
}

bool allowed(LineEntry entry, double value) {
    if (std::isnan(value)) return false;
    if (entry == LineEntry::discount) return value >= 0 && value <= 100;
    // Infinity passes here, as this rule looks only at the sign; size is the business of fits.
    return value >= 0;
}

bool acceptEntry(LineEntry entry, double value) {
    if (allowed(entry, value)) return true;
    // Reached only after a refusal, so a value that is not a number gets the same warning as one
    // out of range.
    switch (entry) {
        case LineEntry::quantity: setWarningMassage(t.lineQuantityBelowZero); break;
        case LineEntry::price: setWarningMassage(t.linePriceBelowZero); break;
        case LineEntry::discount: setWarningMassage(t.lineDiscountOutOfRange); break;
        case LineEntry::tax: setWarningMassage(t.lineTaxBelowZero); break;
    }
    return false;
}

double enteredMoney(double typed) {
    // A non-finite amount stays as it is, for the digit rule to refuse; a
    // rounded -0.001 is 0, not -0.
    return std::isfinite(typed) ? toCents(typed) + 0.0 : typed;
}

Num enteredMoney(const Num& typed) {
    // An integer has no cents to round and skips the detour through double.
    return typed.isInt() ? typed : Num(enteredMoney(typed.toDouble()));
}

QString enteredMoneyText(const QString& typed) {
    // A text past the digit rule stays for the save to refuse as typed.
    if (!fitsNumberDigits(typed)) return typed;
    const std::optional<Num> value = Parse::toNumOrNull(Json(typed.toStdString()));
    if (!value) return typed;
    // "12.346" becomes 12.35 and is returned as new text, while a text that is no number has
    // already been returned as typed.
    const Num taken = enteredMoney(*value);
    // Already whole cents, the text stays as typed ("12.5", "0.0").
    if (taken == *value) return typed;
    return toPrice(taken);
}

bool acceptTotal(double total) {
    // Zero is accepted. Because the test is a negated comparison, NaN passes as well and is left
    // to fits.
    if (!(total < 0)) return true;
    setWarningMassage(t.documentTotalBelowZero);
    return false;
}

void refuseDisagreeingFigures() {
    setErrorMassage(t.documentFiguresDisagree);
}

}  // namespace figure_rules
