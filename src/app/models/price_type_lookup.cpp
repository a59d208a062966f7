/*
 * Finds a price type by key with fallbacks, and filters a list by search text; both return copies
 * and leave the list unchanged.
 */
#include "app/models/price_type_lookup.h"

std::optional<PriceTypeModel> priceTypeForKey(const QList<PriceTypeModel>& types,
                                              const QString& key) {
    // Each rule gets its own full pass, so a matching key late in the list still beats an earlier
    // default.
    for (const PriceTypeModel& type : types)
        if (type.key == key) return type;
    for (const PriceTypeModel& type : types)
        if (type.isDefault) return type;
    if (!types.isEmpty()) return types.first();
    return std::nullopt;
}

QList<PriceTypeModel> searchPriceTypes(const QList<PriceTypeModel>& types, const QString& query) {
    // An empty query means no filter.
    if (query.isEmpty()) return types;
    const QString needle = query.toLower();
    QList<PriceTypeModel> out;
    for (const PriceTypeModel& type : types)
        if (type.nameAr.toLower().contains(needle) || type.nameEn.toLower().contains(needle) ||
            type.key.toLower().contains(needle))
            out.append(type);
    return out;
}
