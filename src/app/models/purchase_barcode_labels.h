#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <utility>

#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "app/models/label_pdf_page_data.h"

class LocalSettingModel;

struct PurchaseBarcodeLabelsResult {
    QList<LabelPdfPageData> pages{};

    bool isEmpty() const { return pages.isEmpty(); }
};

// The key of a line in the label counts: "productId_variableId".
QString purchaseLabelKey(const ProductModel& product, const ProductVariableModel& variable);

// One label page per unit to label, in line order. A line is skipped when its
// trimmed barcode is empty or its count is below 1. The price is the unit's
// total under the device's price type, followed by the tenant's currency.
PurchaseBarcodeLabelsResult buildPurchaseBarcodeLabels(
    const QList<std::pair<ProductModel, ProductVariableModel>>& lines,
    const QHash<QString, qint64>& counts, const QString& currency,
    const LocalSettingModel& settings);
