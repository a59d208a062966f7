/*
 * Reads a product id from a route's parameter map; the strict form calls the lenient one and turns
 * an absent result into a RouteError.
 */
#include "app/navigation/routes.h"

std::optional<qint64> lenientProductId(const QVariantMap& params) {
    auto it = params.find(QStringLiteral("productId"));
    if (it == params.end() || !it->isValid()) return std::nullopt;
    const QVariant& v = *it;
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toLongLong();
    bool ok = false;
    // The whole trimmed text must be a number in 64-bit range: " 42 " gives 42, while "4.5" and
    // "42a" give nothing.
    const qint64 parsed = v.toString().trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return parsed;
}

qint64 strictProductId(const QVariantMap& params) {
    if (auto id = lenientProductId(params)) return *id;
    const QString value = params.value(QStringLiteral("productId")).toString();
    throw RouteError(
        QStringLiteral("Failed to parse [int] productId value from %1").arg(value).toStdString());
}
