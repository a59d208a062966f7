#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

#include "app/core/enums/enums.h"
#include "app/printing/thermal/thermal_raster_sink.h"

// The rows every thermal template is made of.

void rasterCenteredText(ThermalRasterSink& sink, ThermalPaper paper, const QString& text,
                        const RasterTextStyle& style,
                        Qt::LayoutDirection textDirection = Qt::RightToLeft);

// The Arabic label at the right edge, its value at the left.
void labelValueRasterRow(ThermalRasterSink& sink, const QString& label, const QString& value,
                         const RasterTextStyle& style = ticketBodyStyle);

// Read from the right: name, quantity, unit price, line total.
void itemTableRasterRow(ThermalRasterSink& sink, const QString& price, const QString& name,
                        Qt::LayoutDirection nameDirection, const QString& quantity,
                        const RasterTextStyle& style, const QString& total);

// A quantity, unit price or amount as a ticket prints it: whole numbers
// without decimals, anything else with two.
QString ticketNumberText(double value);

// The template body both builders run.
using ThermalTemplate = std::function<void(ThermalRasterSink&, ThermalPaper)>;

// Reset, the template, feed, full cut, and the LF after each raster block
// removed.
QByteArray buildThermalTicketBytes(PrintSize size, const ThermalTemplate& draw, int feedLines = 6);
// The template on 80 mm capture, an 80-pixel band, composed.
QImage buildThermalTicketImage(const ThermalTemplate& draw);

namespace thermal {

// The image cropped to the columns that hold ink (a channel below 128), at full
// height; an image without ink comes back unchanged.
QImage _trimHorizontalWhitespace(const QImage& image);

// Whether a name prints left to right: Latin letters make up at least 60 % of
// what is left after dropping blanks, digits and everything beyond ASCII.
bool _isMostlyLatin(const QString& text);

}  // namespace thermal
