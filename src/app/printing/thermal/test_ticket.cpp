/*
 * Builds the two test prints: a made-up sales receipt for thermal printers and a short A4 page for
 * the system printer. The receipt is drawn call by call into a ThermalRasterSink, so the order of
 * the calls is the order on paper. Its byte form passes that drawing to buildThermalTicketBytes,
 * while the A4 page is written to a PDF in memory and then awaited through PdfPrinter. The amounts
 * are literals; nothing on the receipt is added up.
 */
#include "app/printing/thermal/test_ticket.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/ticket_values.h"
#include "app/service_registry.h"
#include "helper/clock.h"
#include "platform/pdf_printer.h"

namespace {

const QList<_TestLineItem>& sampleLines() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The first line is a weighed item with a fractional quantity: 0.225 × 240.00 =
    // 54.00. The flag at the end sets the direction the name is laid out in.
    static const QList<_TestLineItem> lines = {
        {QStringLiteral("جبنة رومي بالوزن"), "0.225", "240.00", "54.00", false},
        {QStringLiteral("حليب المراعي كامل الدسم 1 لتر"), "1", "85.26", "85.26", false},
        {QStringLiteral("Coca-Cola Zero 330ml"), "3", "2.50", "7.50", true},
        {QStringLiteral("خبز عربي"), "12", "0.50", "6.00", false},
        {QStringLiteral("KitKat 4 Finger"), "2", "5.00", "10.00", true},
        {QStringLiteral("زيت دوار الشمس 1.5 لتر"), "1", "18.00", "18.00", false},
        {QStringLiteral("بيبسي 330ml"), "6", "2.00", "12.00", false},
        {QStringLiteral("تونة قطع 160 جم"), "4", "7.50", "30.00", false},
    };
    return lines;
}

}  // namespace

void buildThermalTestTicketContent(ThermalPaper paper, ThermalRasterSink& sink) {
    // Read once, so that the time and the date below belong to the same moment, even around
    // midnight.
    const QDateTime now = Clock::now();
    rasterCenteredText(sink, paper, QStringLiteral("توفان كاشير"), testTitleStyle, Qt::RightToLeft);
    sink.feed(1);
    rasterCenteredText(sink, paper, QStringLiteral("TOVAN CASHIER"), testLatinStyle,
                       Qt::LeftToRight);
    // Flex 3, 5 and 3 with 2 dots between columns: on an 80 mm ticket 576 - 4 = 572 dots are
    // shared out as 156, 260 and 156. The line feeds give the second and third columns two lines
    // each, and the row grows to its tallest column.
    sink.rowRaster({{ticketTime(now), 3, RasterAlign::left, ticketBodyStyle, Qt::LeftToRight},
                    {ticketDate(now) + QStringLiteral("\nمحمد عبدالله"), 5, RasterAlign::center,
                     ticketBodyStyle, Qt::RightToLeft},
                    {QStringLiteral("فاتورة 10402\n100871"), 3, RasterAlign::right, ticketBodyStyle,
                     Qt::RightToLeft}},
                   2);
    sink.separator();
    itemTableRasterRow(sink, QStringLiteral("السعر"), QStringLiteral("الصنف"), Qt::RightToLeft,
                       QStringLiteral("الكمية"), tableHeaderStyle, QStringLiteral("اجمالي"));
    sink.separator();
    for (const _TestLineItem& line : sampleLines())
        itemTableRasterRow(sink, line.price, line.name,
                           line.leftToRight ? Qt::LeftToRight : Qt::RightToLeft, line.quantity,
                           ticketBodyStyle, line.total);
    sink.separator();
    // The count is a literal too: it has to be changed by hand when sampleLines, now 8 entries,
    // gains or loses one.
    labelValueRasterRow(sink, QStringLiteral("عدد الاصناف"), QStringLiteral("8"));
    labelValueRasterRow(sink, QStringLiteral("الاجمالى العام"), QStringLiteral("493.46"),
                        ticketEmphasisStyle);
    labelValueRasterRow(sink, QStringLiteral("صافي المطلوب"), QStringLiteral("493.46"),
                        ticketEmphasisStyle);
    labelValueRasterRow(sink, QStringLiteral("الخصم"), QStringLiteral("0.00"));
    labelValueRasterRow(sink, QStringLiteral("المدفوع"), QStringLiteral("493.46"));
    labelValueRasterRow(sink, QStringLiteral("الباقي"), QStringLiteral("0.00"));
    sink.separator();
    rasterCenteredText(sink, paper, QStringLiteral("*** فاتورة تجريبية — اختبار الطباعة ***"),
                       ticketBodyStyle, Qt::LeftToRight);
}

QByteArray buildThermalTestTicketBytes(PrintSize size) {
    return buildThermalTicketBytes(
        size,
        [](ThermalRasterSink& sink, ThermalPaper paper) {
            // The builder passes the sink first and the content function takes the paper first;
            // the lambda only swaps them.
            buildThermalTestTicketContent(paper, sink);
        },
        4);
}

QByteArray buildA4TestPdfBytes() {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the painter and then the writer, in that order, before the bytes are
        // returned; the PDF is complete only after both are gone.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(56.69, 56.69, 56.69, 56.69),
                                         QPageLayout::Point));
        // At 72 dots per inch one device unit is one point, so the gap of 12 below is 12 points.
        // It is set before the painter starts on the writer.
        writer.setResolution(72);
        QPainter painter(&writer);
        const QRectF page = painter.viewport();
        QFont title = painter.font();
        title.setPointSizeF(24);
        const QFont body = painter.font();
        const QString lines[] = {QStringLiteral("TOVAN Printer Test"),
                                 Clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
                                 QStringLiteral("Print OK")};
        // Measured against the writer, not the screen, so the heights match what the painter
        // draws.
        const QFontMetricsF titleMetrics(title, &writer);
        const QFontMetricsF bodyMetrics(body, &writer);
        const double gap = 12;
        // Three lines with two gaps, centred as one block. With a title 28 high and body lines of
        // 14 the block is 28 + 24 + 28 = 80, and the lines start at 0, 40 and 66 from its top.
        const double height = titleMetrics.height() + 2 * gap + 2 * bodyMetrics.height();
        double y = page.top() + (page.height() - height) / 2;
        for (int i = 0; i < 3; ++i) {
            painter.setFont(i == 0 ? title : body);
            const double h = i == 0 ? titleMetrics.height() : bodyMetrics.height();
            painter.drawText(QRectF(page.left(), y, page.width(), h), Qt::AlignCenter, lines[i]);
            y += h + gap;
        }
    }
    return pdf;
}

QCoro::Task<PrintOutcome> printA4TestViaSystem() {
    // The bytes and the printer are locals of the coroutine, so both stay alive while the print is
    // awaited.
    const QByteArray pdf = buildA4TestPdfBytes();
    const std::shared_ptr<PdfPrinter> printer = find<PdfPrinter>();
    const PrintOutcome outcome = co_await printer->print(QStringLiteral("tovan_printer_test"), pdf);
    co_return outcome;
}
