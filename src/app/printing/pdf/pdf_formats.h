#pragma once

#include <QByteArray>
#include <QImage>

#include "platform/page_format.h"

inline constexpr double kPointsPerMm = 2.834645669291339;
inline constexpr double kThermalPdfWidth = 226.7716535433071;  // 80 mm

// A4 with 20 mm margins: what the print dialog is opened with. The A4
// documents keep their own 32 pt margin inside the page.
PageFormat a4PageFormat();
// 80 mm wide, as tall as the image at that width, no margins.
PageFormat thermalPageFormat(const QImage& ticket);

// What one build for one paper yields.
struct InvoicePdfBuildResult {
    QByteArray bytes;
    PageFormat format;
};
struct SalesInvoicePdfBuildResult : InvoicePdfBuildResult {};
