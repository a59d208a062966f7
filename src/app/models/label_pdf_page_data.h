#pragma once

#include <QString>

// One barcode label page.
struct LabelPdfPageData {
    // One line, bold, centred.
    QString title{};
    // Drawn as a Code 128 barcode.
    QString barcodeValue{};
    QString priceText{};

    bool operator==(const LabelPdfPageData&) const = default;
};
