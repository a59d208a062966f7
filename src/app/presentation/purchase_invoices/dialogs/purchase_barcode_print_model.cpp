/*
 * Keeps one label count per line key and derives the print decision and the labels from it. The
 * constructor fills quantities_ from the invoice, setCount() replaces single entries, and check()
 * and labels() read the same map.
 */
#include "app/presentation/purchase_invoices/dialogs/purchase_barcode_print_model.h"

#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/models/purchase_item_labels.h"
#include "app/printing/pdf/barcode_labels.h"

PurchaseBarcodePrintModel::PurchaseBarcodePrintModel(PurchaseInvoiceModel invoice)
    : invoice_(std::move(invoice)) {
    // Of two lines with one key the later one's count stays.
    for (const PurchaseItemDto& line : invoice_.items)
        quantities_[line.id()] = countFor(line.quantity);
}

qint64 PurchaseBarcodePrintModel::countFor(const Num& quantity) {
    // Whole numbers are clamped without a detour through double: -3 gives 0, 1000000 gives 999999.
    if (quantity.isInt()) return std::clamp<qint64>(quantity.toInt(), 0, kMaxCount);
    const double q = quantity.toDouble();
    // Tested first because clamping leaves NaN as it is, and converting NaN to an integer is
    // undefined.
    if (std::isnan(q)) return 0;
    // std::round rounds halves away from zero; the clamp comes first so that
    // no value outside the range is converted.
    return static_cast<qint64>(std::round(std::clamp(q, 0.0, double(kMaxCount))));
}

bool PurchaseBarcodePrintModel::hasBarcode(const PurchaseItemDto& line) {
    return !line.product.barcode.trimmed().isEmpty();
}

QString PurchaseBarcodePrintModel::rowName(const PurchaseItemDto& line) {
    return line.product.name() + QStringLiteral(" - ") + line.variable.name();
}

PurchaseBarcodePrintModel::Verdict PurchaseBarcodePrintModel::check() const {
    Verdict v;
    bool any = false;
    qint64 total = 0;
    for (const PurchaseItemDto& line : invoice_.items) {
        if (!hasBarcode(line)) {
            ++v.skipped;
            continue;
        }
        any = true;
        // Two lines sharing a key add its count twice, which does no harm: total is only compared
        // with zero.
        total += count(line.id());
    }
    // Asked before the total, which is also 0 when no line has a barcode.
    if (!any)
        v.check = Check::noBarcodeLines;
    else if (total <= 0)
        v.check = Check::nothingToPrint;
    return v;
}

QString PurchaseBarcodePrintModel::skippedMessage(int skipped) {
    // A copy, since replace() changes the string it is called on.
    QString text = t.someProductsSkippedNoBarcode;
    return text.replace(QStringLiteral("@count"), QString::number(skipped));
}

PurchaseBarcodeLabelsResult PurchaseBarcodePrintModel::labels(
    const QString& currency, const LocalSettingModel& settings) const {
    return buildPurchaseBarcodeLabels(invoice_.items, quantities_, currency, settings);
}

QString PurchaseBarcodePrintModel::jobName() const {
    return purchaseBarcodesJobName(invoice_.invoiceCode());
}
