/*
 * Builds the keys that match returned lines to invoice lines and sums the bought quantity per key.
 * The constructor must settle usesLocalIds_ before summing, because keyOfLine depends on it.
 */
#include "app/models/purchase_return_line_keys.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

QString withLocalId(const PurchaseItemDto& line, qint64 localId) {
    return line.id() + QLatin1Char('_') + QString::number(localId);
}

double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0;
}

}  // namespace

PurchaseReturnLineKeys::PurchaseReturnLineKeys(const QList<PurchaseItemDto>& invoiceLines)
    : lines_(invoiceLines) {
    QSet<qint64> seen;
    usesLocalIds_ = !invoiceLines.isEmpty();
    for (const PurchaseItemDto& line : invoiceLines) {
        // One missing or repeated local id switches the whole invoice to plain keys; the two forms
        // are never mixed.
        if (line.localId < 1 || seen.contains(line.localId)) {
            usesLocalIds_ = false;
            break;
        }
        seen.insert(line.localId);
    }
    // Lines that share a key (invoices from before local ids) share what
    // they bought.
    for (const PurchaseItemDto& line : invoiceLines)
        bought_[keyOfLine(line)] += std::max(0.0, finiteOrZero(line.quantity.toDouble()));
}

QString PurchaseReturnLineKeys::keyOfLine(const PurchaseItemDto& line) const {
    return usesLocalIds_ ? withLocalId(line, line.localId) : line.id();
}

QString PurchaseReturnLineKeys::keyOfReturned(const PurchaseItemDto& returned) const {
    if (!usesLocalIds_) return returned.id();
    const QString plain = returned.id();
    if (returned.localId >= 1) {
        // Product 5, variable 8 and local id 2 give "5_8_2". If no invoice line has that key, the
        // first line with "5_8" is used.
        const QString exact = withLocalId(returned, returned.localId);
        if (bought_.contains(exact)) return exact;
    }
    for (const PurchaseItemDto& line : lines_)
        if (line.id() == plain) return keyOfLine(line);
    return plain;
}

qint64 PurchaseReturnLineKeys::firstLocalIdOf(const PurchaseItemDto& returned) const {
    const QString plain = returned.id();
    for (const PurchaseItemDto& line : lines_)
        if (line.id() == plain) return line.localId;
    // No line has the returned line's product and variable.
    return 0;
}
