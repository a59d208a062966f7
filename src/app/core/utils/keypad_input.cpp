/*
 * Applies keypad keys to a text, reads that text as a number and enforces the digit limit on texts
 * and numbers alike. The accept functions add the warning to the silent fits checks. The
 * pagination's page choice is here as well.
 */
#include "app/core/utils/keypad_input.h"

#include <QList>
#include <algorithm>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"

bool KeypadInput::applyKey(const QString& key) {
    if (key == kBackspace) {
        if (!text_.isEmpty()) text_.chop(1);
        return true;
    }
    if (key == kClear) {
        text_.clear();
        return true;
    }
    // A second point, or one on an empty text, changes nothing but is not a refusal, so the result
    // is still true.
    if (key == QLatin1String(".") && (text_.contains(QLatin1Char('.')) || text_.isEmpty())) return true;
    QString next = text_ + key;
    // A lone leading zero gives way to the next digit: "0" then "5" becomes "5", while "0" then
    // "." stays "0.".
    if (next.size() == 2 && next.startsWith(QLatin1Char('0')) && !next.startsWith(QLatin1String("0.")))
        next.remove(0, 1);
    // Checked on the candidate text, so a refused key leaves the entered text unchanged.
    if (!fitsNumberDigits(next)) return false;
    text_ = std::move(next);
    return true;
}

Num KeypadInput::parse(const QString& text) {
    bool ok = false;
    if (text.contains(QLatin1Char('.'))) {
        const double v = text.toDouble(&ok);
        return ok ? Num(v) : Num(0);
    }
    const qint64 v = text.toLongLong(&ok);
    return ok ? Num(v) : Num(0);
}

int numberDigitCount(const QString& text) {
    return int(std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }));
}

bool fitsNumberDigits(const QString& text) {
    return numberDigitCount(text) <= KeypadInput::kMaxDigits;
}

// Only the size counts here, not the digits after the point; NaN and infinity are refused.
bool fitsNumberDigits(double value) {
    // 10^15 is the first whole number with 16 digits, and exactly a double.
    static const double kLimit = std::pow(10.0, KeypadInput::kMaxDigits);
    return std::isfinite(value) && std::abs(value) < kLimit;
}

bool fitsNumberDigits(const Num& value) {
    if (value.isInt()) {
        const qint64 v = value.toInt();
        return fitsNumberDigits(QString::number(v));
    }
    return fitsNumberDigits(value.toDouble());
}

std::optional<qint64> wholeNumber(const Num& value) {
    if (value.isInt()) return value.toInt();
    const double v = value.toDouble();
    // 2^63 itself is past qint64; a double below it converts exactly.
    if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) >= 9223372036854775808.0) return std::nullopt;
    return qint64(v);
}

void warnNumberTooLong() {
    setWarningMassage(t.numberTooLong(KeypadInput::kMaxDigits));
}

bool acceptNumberDigits(const QString& text) {
    if (fitsNumberDigits(text)) return true;
    warnNumberTooLong();
    return false;
}

bool acceptNumberDigits(const Num& value) {
    if (fitsNumberDigits(value)) return true;
    warnNumberTooLong();
    return false;
}

// With ten pages, page 2 gives 1 2 3 4 10, page 5 gives 1 4 5 6 10 and page 9 gives 1 7 8 9 10.
QList<int> pageWindow(int p, int n) {
    if (n <= 0) return {};
    if (n <= 5) {
        QList<int> all;
        for (int i = 1; i <= n; ++i) all.append(i);
        return all;
    }
    if (p <= 3) return {1, 2, 3, 4, n};
    if (p < n - 2) return {1, p - 1, p, p + 1, n};
    return {1, n - 3, n - 2, n - 1, n};
}
