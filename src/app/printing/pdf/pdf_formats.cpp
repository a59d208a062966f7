/*
 * Gives page sizes and margins in points, for A4 and for ticket images scaled to the thermal
 * paper's width.
 */
#include "app/printing/pdf/pdf_formats.h"

PageFormat a4PageFormat() {
    constexpr double margin = 56.69291338582677;
    return {595.275590551181, 841.8897637795275, margin, margin, margin, margin};
}

PageFormat thermalPageFormat(const QImage& ticket) {
    const double height =
        ticket.width() > 0 ? ticket.height() * kThermalPdfWidth / ticket.width() : 0;
    return {kThermalPdfWidth, height, 0, 0, 0, 0};
}
