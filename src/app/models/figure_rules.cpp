#include "app/models/figure_rules.h"

#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/toasts.h"

namespace figure_rules {

bool fits(double amount) {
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
    return value >= 0;
}

bool acceptEntry(LineEntry entry, double value) {
    if (allowed(entry, value)) return true;
    switch (entry) {
        case LineEntry::quantity: setWarningMassage(t.lineQuantityBelowZero); break;
        case LineEntry::price: setWarningMassage(t.linePriceBelowZero); break;
        case LineEntry::discount: setWarningMassage(t.lineDiscountOutOfRange); break;
        case LineEntry::tax: setWarningMassage(t.lineTaxBelowZero); break;
    }
    return false;
}

bool acceptTotal(double total) {
    if (!(total < 0)) return true;
    setWarningMassage(t.documentTotalBelowZero);
    return false;
}

void refuseDisagreeingFigures() {
    setErrorMassage(t.documentFiguresDisagree);
}

}  // namespace figure_rules
