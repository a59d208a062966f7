/*
 * Turns the typed start number of an order counter into the value to store, plus a replacement
 * text and warning when the input had to be corrected.
 */
#include "app/presentation/settings/controller/settings_rules.h"

#include "i18n/translations.h"

CounterStartOutcome counterStartFor(const QString& typed, CounterNumberType type,
                                    const Translations& tr) {
    bool ok = false;
    const qint64 parsed = typed.trimmed().toLongLong(&ok);
    const qint64 n = ok ? parsed : 1;
    CounterStartOutcome out;
    if (n < 1) {
        out.stored = type == CounterNumberType::even ? 2 : 1;
        out.fieldText = QString::number(out.stored);
        out.warning = tr.labelPdfInvalidCount;
        return out;
    }
    const bool odd = (n & 1) != 0;
    if (type == CounterNumberType::odd && !odd) {
        // For the odd type, 4 is stored as 5 and the field is rewritten to match. An accepted
        // number leaves fieldText and warning unset, so the typed text stays.
        out.stored = n + 1;
        out.fieldText = QString::number(out.stored);
        out.warning = tr.startNumberMustBeOdd;
    } else if (type == CounterNumberType::even && odd) {
        out.stored = n + 1;
        out.fieldText = QString::number(out.stored);
        out.warning = tr.startNumberMustBeEven;
    } else {
        out.stored = n;
    }
    return out;
}

