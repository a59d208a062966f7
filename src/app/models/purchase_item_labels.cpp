/*
 * Reduces invoice lines to product and variable pairs, in the same order, and hands them to the
 * pair overload, which does the skipping and page building.
 */
#include "app/models/purchase_item_labels.h"

PurchaseBarcodeLabelsResult buildPurchaseBarcodeLabels(const QList<PurchaseItemDto>& lines,
                                                       const QHash<QString, qint64>& counts,
                                                       const QString& currency,
                                                       const LocalSettingModel& settings) {
    QList<std::pair<ProductModel, ProductVariableModel>> pairs;
    pairs.reserve(lines.size());
    for (const auto& line : lines) pairs.append({line.product, line.variable});
    // The type of pairs selects the other overload, so this does not recurse.
    return buildPurchaseBarcodeLabels(pairs, counts, currency, settings);
}
