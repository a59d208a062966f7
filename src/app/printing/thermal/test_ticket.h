#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "app/core/enums/enums.h"
#include "app/printing/thermal/raster_style.h"
#include "app/printing/thermal/thermal_raster_sink.h"
#include "platform/pdf_printer.h"

inline constexpr RasterTextStyle testTitleStyle{26, 600, 1.05};
inline constexpr RasterTextStyle testLatinStyle{20, 500, 1.0, true};

// One sample line of the test ticket; its figures are printed as they stand.
struct _TestLineItem {
    QString name;
    QString quantity;
    QString price;
    QString total;
    bool leftToRight = false;
};

// The fixed sample receipt a printer's test button prints.
QByteArray buildThermalTestTicketBytes(PrintSize size);
void buildThermalTestTicketContent(ThermalPaper paper, ThermalRasterSink& sink);

// One A4 page: "TOVAN Printer Test", the time of building, "Print OK".
QByteArray buildA4TestPdfBytes();

// The A4 test page through the system print dialog (the registry's
// PdfPrinter), as job "tovan_printer_test". Gives the dialog's outcome, so
// that a cancelled test shows no success; throws when it could not be sent.
QCoro::Task<PrintOutcome> printA4TestViaSystem();
