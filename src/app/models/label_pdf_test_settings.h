#pragma once

#include <QString>
#include <optional>

#include "helper/json.h"

// The label page for barcode labels; lengths in millimetres.
class LabelPdfTestSettings {
public:
    double widthMm = 40;
    double heightMm = 22;
    double marginTopMm = 0;
    double marginBottomMm = 0;
    double marginLeftMm = 2;
    double marginRightMm = 0;
    // The printer the labels go to straight away; empty for the print dialog.
    QString usbPrinterName{};
    std::optional<QString> usbVendorId{};
    std::optional<QString> usbProductId{};

    static LabelPdfTestSettings fromMap(const Json& map);
    Json toMap() const;

    bool hasUsbPrinter() const { return !usbPrinterName.trimmed().isEmpty(); }

    bool operator==(const LabelPdfTestSettings&) const = default;
};

// Never fails: null, a value of another kind, malformed JSON text or a
// mistyped member all give the defaults.
LabelPdfTestSettings parseLabelPdfTestSettings(const Json& value);
