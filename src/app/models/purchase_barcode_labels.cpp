/*
 * Turns purchase lines and their label counts into a flat list of label pages. The counts must be
 * keyed with purchaseLabelKey, since a line whose key is absent counts as 0 and gets no label.
 */
#include "app/models/purchase_barcode_labels.h"

#include "app/models/local_setting_model.h"
#include "helper/text_forms.h"

QString purchaseLabelKey(const ProductModel& product, const ProductVariableModel& variable) {
    return QString::number(product.id) + QLatin1Char('_') + QString::number(variable.id);
}

PurchaseBarcodeLabelsResult buildPurchaseBarcodeLabels(
    const QList<std::pair<ProductModel, ProductVariableModel>>& lines,
    const QHash<QString, qint64>& counts, const QString& currency,
    const LocalSettingModel& settings) {
    PurchaseBarcodeLabelsResult result;
    for (const auto& [product, variable] : lines) {
        const QString barcode = product.barcode.trimmed();
        if (barcode.isEmpty()) continue;
        const qint64 count = counts.value(purchaseLabelKey(product, variable), 0);
        if (count < 1) continue;
        QString title = product.name();
        const QString variableName = variable.name();
        // The variable's name is added only when it says something new, so a variable named like
        // its product does not print the name twice.
        if (!variableName.isEmpty() && variableName != title)
            title += QStringLiteral(" - ") + variableName;
        const QString price = toPrice(variable.selectedPriceDetails(settings).totalPrice) +
                              QLatin1Char(' ') + currency;
        const LabelPdfPageData page{title, barcode, price};
        // A count of 3 appends three identical pages in a row.
        for (qint64 i = 0; i < count; ++i) result.pages.append(page);
    }
    return result;
}
