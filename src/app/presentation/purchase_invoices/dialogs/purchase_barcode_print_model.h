#pragma once

#include <QHash>
#include <QString>

#include "app/models/purchase_barcode_labels.h"
#include "app/models/purchase_invoice_model.h"

class LocalSettingModel;

// What the barcode-label dialog decides, without widgets: one count per line
// key, the checks before a print, the labels and the job name.
class PurchaseBarcodePrintModel {
public:
    static constexpr qint64 kMaxCount = 999999;

    explicit PurchaseBarcodePrintModel(PurchaseInvoiceModel invoice);

    // Rounded half away from zero and kept within 0..kMaxCount; a value
    // that is not a number counts 0.
    static qint64 countFor(const Num& quantity);
    // The product's barcode, trimmed, is not empty.
    static bool hasBarcode(const PurchaseItemDto& line);
    // "Product - Variable", as the dialog's rows show it.
    static QString rowName(const PurchaseItemDto& line);

    const PurchaseInvoiceModel& invoice() const { return invoice_; }
    const QHash<QString, qint64>& quantities() const { return quantities_; }
    qint64 count(const QString& key) const { return quantities_.value(key, 0); }
    void setCount(const QString& key, const Num& value) { quantities_[key] = countFor(value); }

    enum class Check { noBarcodeLines, nothingToPrint, ready };
    struct Verdict {
        Check check = Check::ready;
        // Lines without a barcode, left out of the print.
        int skipped = 0;
    };
    Verdict check() const;
    // someProductsSkippedNoBarcode with its count in place.
    static QString skippedMessage(int skipped);

    PurchaseBarcodeLabelsResult labels(const QString& currency,
                                       const LocalSettingModel& settings) const;
    // "purchase_barcodes_" and the invoice code, safe as a file name.
    QString jobName() const;

private:
    PurchaseInvoiceModel invoice_;
    QHash<QString, qint64> quantities_;
};
