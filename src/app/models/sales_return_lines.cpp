#include "app/models/sales_return_lines.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "app/models/sales_invoice_model.h"

namespace {
// Quantities are typed with at most a few decimals; sums of them must not
// fail a check by a rounding hair.
constexpr double kTolerance = 1e-9;
// Far above any real line, and small enough that one more unit still changes
// a sum of a few of them: past 2^53 a double swallows the unit and a return
// above what was sold would pass.
constexpr double kMaxQuantity = 1e12;
}  // namespace

double returnableQuantity(const Num& quantity) {
    const double q = quantity.toDouble();
    if (!std::isfinite(q) || q <= 0) return 0.0;
    return std::min(q, kMaxQuantity);
}

SalesReturnLines::SalesReturnLines(const QList<SalesItemDto>& soldLines) {
    QSet<qint64> positions;
    bool distinct = !soldLines.isEmpty();
    for (const SalesItemDto& line : soldLines) {
        if (line.localId < 1 || positions.contains(line.localId)) {
            distinct = false;
            break;
        }
        positions.insert(line.localId);
    }
    byPosition_ = distinct;
    for (const SalesItemDto& line : soldLines) {
        const QString key = keyOf(line);
        sold_[key] += returnableQuantity(line.quantity);
        if (!firstOfVariable_.contains(line.id())) firstOfVariable_.insert(line.id(), key);
    }
}

QString SalesReturnLines::keyOf(const SalesItemDto& line) const {
    return byPosition_ ? line.id() + u'_' + QString::number(line.localId) : line.id();
}

QString SalesReturnLines::resolve(const SalesItemDto& returned) const {
    const QString key = keyOf(returned);
    if (sold_.contains(key)) return key;
    return firstOfVariable_.value(returned.id(), key);
}

QHash<QString, double> SalesReturnLines::returnedByKey(
    const QList<SalesReturnInvoicesModel>& returns) const {
    QHash<QString, double> out;
    for (const SalesReturnInvoicesModel& r : returns)
        for (const SalesItemDto& line : r.returnItems)
            out[resolve(line)] += returnableQuantity(line.quantity);
    return out;
}

QHash<QString, double> SalesReturnLines::remaining(
    const QList<SalesReturnInvoicesModel>& returns) const {
    const QHash<QString, double> returned = returnedByKey(returns);
    QHash<QString, double> out;
    for (auto it = sold_.cbegin(); it != sold_.cend(); ++it)
        out.insert(it.key(), std::max(0.0, it.value() - returned.value(it.key(), 0.0)));
    return out;
}

QString SalesReturnLines::firstBreach(const QList<SalesReturnInvoicesModel>& earlier,
                                      const QHash<QString, double>& adding) const {
    const QHash<QString, double> returned = returnedByKey(earlier);
    QStringList keys = adding.keys();
    keys.sort();
    for (const QString& key : keys) {
        const double add = adding.value(key);
        if (add <= 0) continue;
        if (returned.value(key, 0.0) + add > sold_.value(key, 0.0) + kTolerance) return key;
    }
    return {};
}
