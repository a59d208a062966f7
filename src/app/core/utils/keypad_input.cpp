#include "app/core/utils/keypad_input.h"

#include <QList>
#include <algorithm>

bool KeypadInput::applyKey(const QString& key) {
    if (key == kBackspace) {
        if (!text_.isEmpty()) text_.chop(1);
        return true;
    }
    if (key == kClear) {
        text_.clear();
        return true;
    }
    if (key == QLatin1String(".") && (text_.contains(QLatin1Char('.')) || text_.isEmpty())) return true;
    QString next = text_ + key;
    if (next.size() == 2 && next.startsWith(QLatin1Char('0')) && !next.startsWith(QLatin1String("0.")))
        next.remove(0, 1);
    const auto digits = std::count_if(next.begin(), next.end(), [](QChar c) { return c.isDigit(); });
    if (digits > kMaxDigits) return false;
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
