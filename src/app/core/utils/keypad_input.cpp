#include "app/core/utils/keypad_input.h"

#include <QList>

void KeypadInput::applyKey(const QString& key) {
    if (key == kBackspace) {
        if (!text_.isEmpty()) text_.chop(1);
        return;
    }
    if (key == kClear) {
        text_.clear();
        return;
    }
    if (key == QLatin1String(".") && (text_.contains(QLatin1Char('.')) || text_.isEmpty())) return;
    text_ += key;
    if (text_.size() == 2 && text_.startsWith(QLatin1Char('0')) && !text_.startsWith(QLatin1String("0.")))
        text_.remove(0, 1);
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
