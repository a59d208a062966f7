/*
 * Supplies the row shapes and the two drivers that the ticket templates share. A template is a
 * function that draws into a sink: one driver gives it a sink that writes into an ESC/POS ticket,
 * the other a sink that captures an image. The helpers at the end examine pixels and names.
 */
#include "app/printing/thermal/raster_rows.h"

#include <QRegularExpression>

#include "app/printing/escpos/esc_pos_bytes.h"
#include "app/printing/escpos/esc_pos_ticket.h"
#include "helper/text_forms.h"

namespace {
// A number as a ticket prints it, rather than a header's word.
bool isFigure(const QString& text) {
    // Static, so the pattern is compiled once. It needs a digit right after the optional sign:
    // "-12.50" and "1,200" match, an empty cell or a word doesn't.
    static const QRegularExpression figure(QStringLiteral("^[-+]?[0-9][0-9.,]*$"));
    return figure.match(text.trimmed()).hasMatch();
}
}  // namespace

void rasterCenteredText(ThermalRasterSink& sink, ThermalPaper /*paper*/, const QString& text,
                        const RasterTextStyle& style, Qt::LayoutDirection textDirection) {
    sink.centeredText(text, style, textDirection);
}

void labelValueRasterRow(ThermalRasterSink& sink, const QString& label, const QString& value,
                         const RasterTextStyle& style) {
    // The value is marked whole and the label as yielding, so a long amount takes room from its
    // label before it shrinks.
    sink.rowRaster({{value, 4, RasterAlign::left, style, Qt::LeftToRight, true},
                    {label, 6, RasterAlign::right, style, Qt::RightToLeft, false, true}},
                   4);
}

void itemTableRasterRow(ThermalRasterSink& sink, const QString& price, const QString& name,
                        Qt::LayoutDirection nameDirection, const QString& quantity,
                        const RasterTextStyle& style, const QString& total) {
    // The figures print whole; a header word too wide for its column prints
    // smaller. Every row keeps the same columns, so none moves room.
    sink.rowRaster({{total, 3, RasterAlign::center, style, Qt::LeftToRight, isFigure(total)},
                    {price, 3, RasterAlign::center, style, Qt::LeftToRight, isFigure(price)},
                    {quantity, 2, RasterAlign::center, style, Qt::LeftToRight, isFigure(quantity)},
                    {name, 8, RasterAlign::right, style, nameDirection}},
                   2);
}

QString ticketNumberText(double value) {
    return toPrice(value);
}

QByteArray buildThermalTicketBytes(PrintSize size, const ThermalTemplate& draw, int feedLines) {
    const ThermalPaper paper = ThermalPaper::fromPrintSize(size);
    EscPosTicket ticket(paper);
    // Comes first, so settings left by an earlier job don't affect this ticket.
    ticket.reset();
    TicketRasterSink sink(ticket);
    draw(sink, paper);
    // Moves the last rows past the cutter before the cut; cutting straight away could go through
    // them.
    ticket.feed(feedLines);
    ticket.cut();
    // Works on the finished bytes, so it has to follow every draw, feed and cut.
    return stripEscPosTrailingLfAfterGsV0Raster(ticket.bytes());
}

QImage buildThermalTicketImage(const ThermalTemplate& draw) {
    CaptureRasterSink sink(ThermalPaper::mm80);
    draw(sink, ThermalPaper::mm80);
    // Leaves blank space below the last row of the image.
    sink.feed(4);
    return sink.compose();
}

namespace thermal {

QImage _trimHorizontalWhitespace(const QImage& image) {
    // In this format each pixel is one 32-bit QRgb, which the cast of the scan line below relies
    // on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // The bounds start crossed, so the first ink pixel sets both. A right bound still at -1 means
    // no ink was found.
    int left = rgb.width();
    int right = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            if (qRed(p) < 128 || qGreen(p) < 128 || qBlue(p) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (right < 0) return image;
    // Both bounds are inclusive, hence the + 1: ink from column 10 to 50 gives a width of 41. The
    // crop is taken from the original image, so its format is kept.
    return image.copy(left, 0, right - left + 1, image.height());
}

bool _isMostlyLatin(const QString& text) {
    int kept = 0;
    int letters = 0;
    for (const QChar c : text) {
        if (c.isSpace() || c.unicode() > 127 || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            continue;
        ++kept;
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            ++letters;
    }
    // A name with nothing kept is not Latin. "Abc-/" has 3 letters among 5 kept characters and
    // just passes; "Ab-/" has 2 of 4 and fails. Arabic letters were skipped above, so they don't
    // count against the Latin ones.
    return kept > 0 && letters >= 0.6 * kept;
}

}  // namespace thermal
