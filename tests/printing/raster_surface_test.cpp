/*
 * Checks how receipt text and columns become raster images, on surfaces 576 dots wide for 80 mm
 * paper and 384 for 58 mm. Column geometry is tested as plain numbers; rendered lines and rows are
 * judged mainly by where dark pixels fall, which depends on the fonts loaded. Content goes to one
 * of two sinks: the capture sink keeps a list of images that can be composed into one, the ticket
 * sink appends printer bytes that the tests parse back.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "app/printing/escpos/esc_pos_ticket.h"
#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/text_line_renderer.h"
#include "app/printing/thermal/thermal_raster_sink.h"

namespace {

RasterColumn col(int flex, QString text = QStringLiteral("x")) {
    return RasterColumn{std::move(text), flex, RasterAlign::left, ticketBodyStyle, Qt::LeftToRight};
}

struct BoxCase {
    const char* name;
    QList<int> flex;
    int spacing;
    int margin;  // 32 on capture, 0 on the ticket
    QList<int> widths;
    QList<int> xs;
};

class ColumnBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ColumnBoxes, WidthsAndStarts) {
    const BoxCase& c = GetParam();
    QList<RasterColumn> columns;
    for (int f : c.flex) columns.append(col(f));
    const auto boxes = rasterColumnBoxes(columns, c.spacing, 576, c.margin);
    ASSERT_EQ(boxes.size(), c.widths.size());
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].width, c.widths[i]) << c.name << " column " << i;
        EXPECT_EQ(boxes[i].x, c.xs[i]) << c.name << " column " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ColumnBoxes,
    ::testing::Values(
        BoxCase{"label capture", {4, 6}, 4, 32, {203, 305}, {32, 239}},
        BoxCase{"label ticket", {4, 6}, 4, 0, {229, 343}, {0, 233}},
        BoxCase{"items ticket", {3, 3, 2, 8}, 2, 0, {107, 107, 71, 285}, {0, 109, 218, 291}},
        BoxCase{"items capture", {3, 3, 2, 8}, 2, 32, {95, 95, 63, 253}, {32, 129, 226, 291}},
        BoxCase{"info ticket", {3, 5, 3}, 2, 0, {156, 260, 156}, {0, 158, 420}}));

// Columns of ink in a row image.
std::pair<int, int> inkSpan(const QImage& image) {
    // Both ends start outside the image, so the first dark pixel sets them. An image without ink
    // returns {width, -1}.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST(RasterSurface, CaptureFeedBandsAreClamped) {
    CaptureRasterSink sink;
    // A line feeds 20 pixels, held between 12 and 240: 0 lines give 12 and 4 give 80, while 20
    // (400) and 13 (260) both stop at 240.
    for (int lines : {0, 4, 20, 13}) sink.feed(lines);
    QList<int> heights;
    for (const QImage& image : sink.images()) {
        EXPECT_EQ(image.width(), 576);
        heights.append(image.height());
    }
    EXPECT_EQ(heights, (QList<int>{12, 80, 240, 240}));
}

TEST(RasterSurface, ComposeStacksBetweenTwo32PixelBands) {
    CaptureRasterSink sink;
    QImage black(576, 10, QImage::Format_RGB32);
    black.fill(Qt::black);
    sink.imageRaster(black, RasterAlign::left);
    sink.feed(0);
    const QImage composed = sink.compose();
    // Feeding 0 lines still adds the 12-row minimum. The black rows fill 32 to 41, so the pixels
    // just outside them, at 31 and 42, must be white.
    EXPECT_EQ(composed.size(), QSize(576, 10 + 12 + 64));
    EXPECT_EQ(qGray(composed.pixel(5, 31)), 255);
    EXPECT_EQ(qGray(composed.pixel(5, 32)), 0);
    EXPECT_EQ(qGray(composed.pixel(5, 41)), 0);
    EXPECT_EQ(qGray(composed.pixel(5, 42)), 255);
}

TEST(RasterSurface, CaptureSeparatorIs42HyphensCentred) {
    CaptureRasterSink sink;
    sink.separator();
    ASSERT_EQ(sink.images().size(), 1);
    const auto [left, right] = inkSpan(sink.images().first());
    EXPECT_GT(left, 32);
    EXPECT_LT(right, 576 - 32);
    // Centred: the ink's margins differ by little.
    EXPECT_LE(std::abs(left - (575 - right)), 8);
}

TEST(RasterSurface, BlankTextAndEmptyRowsDrawNothing) {
    EscPosTicket ticket(ThermalPaper::mm80);
    TicketRasterSink sink(ticket);
    // Spaces and a line break count as blank too: not even an empty raster block or a feed may
    // reach the ticket.
    rasterCenteredText(sink, ThermalPaper::mm80, QStringLiteral("  \n "), ticketTitleStyle);
    sink.rowRaster({col(4, QString()), col(6, QString())}, 4);
    sink.rowRaster({}, 4);
    EXPECT_TRUE(ticket.bytes().isEmpty());

    CaptureRasterSink capture;
    rasterCenteredText(capture, ThermalPaper::mm80, QString(), ticketTitleStyle);
    capture.rowRaster({col(4, QString()), col(6, QString())}, 4);
    EXPECT_TRUE(capture.images().isEmpty());
}

TEST(RasterSurface, OneNonEmptyColumnSetsTheRowHeight) {
    const QImage row =
        layoutRasterRow({col(4, QString()), col(6, QStringLiteral("Total"))}, 4, 576, 0);
    // 343 is the box of the 6-part column: (576 - 4) × 6 / 10 = 343.2. The same text rendered
    // alone at that width gives the height expected of the row, to which the empty column adds
    // nothing.
    const QList<QImage> lines =
        renderTextLines(QStringLiteral("Total"), ticketBodyStyle, 343, Qt::LeftToRight);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(row.height(), lines.first().height());
    EXPECT_EQ(row.width(), 576);
    // The line box of a body line is 22.05 px: the cut takes 23 or 24 rows.
    EXPECT_GE(row.height(), 22);
    EXPECT_LE(row.height(), 24);
}

TEST(RasterSurface, WrappedTextGivesSeparatelyCentredLines) {
    EscPosTicket ticket(ThermalPaper::mm58);
    TicketRasterSink sink(ticket);
    // Three words that each nearly fill a 58 mm line.
    const QString text = QStringLiteral("WWWWWWWWWWWW MMMMMMMMMM HHHHHHHHHHHH");
    const auto lines = renderTextLines(text, ticketTitleStyle, 384, Qt::LeftToRight);
    ASSERT_EQ(lines.size(), 3);
    rasterCenteredText(sink, ThermalPaper::mm58, text, ticketTitleStyle, Qt::LeftToRight);

    // Each raster block's ink is centred on the paper on its own.
    const QByteArray& b = ticket.bytes();
    int blocks = 0;
    QList<int> inkWidths;
    // Walks the bytes block by block: 3 for the alignment command, 8 for the raster header, which
    // ends with the width in bytes and the height in rows, low byte first, then the bitmap and one
    // closing byte. A full 384-dot line has 48 bytes per row.
    for (qsizetype p = 0; p + 11 <= b.size();) {
        const int rowBytes = quint8(b[p + 7]) + 256 * quint8(b[p + 8]);
        const int height = quint8(b[p + 9]) + 256 * quint8(b[p + 10]);
        QImage image(rowBytes * 8, height, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // QImage pads its scan lines to 4 bytes, so the rows are copied one by one, not as a
        // single block.
        for (int y = 0; y < height; ++y)
            memcpy(image.scanLine(y), b.constData() + p + 11 + qsizetype(y) * rowBytes, rowBytes);
        const auto [left, right] = inkSpan(image.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(b[p + 2], '0') << "centred lines are laid on a full-width image, aligned left";
        EXPECT_LE(std::abs(left - (383 - right)), 1) << "line " << blocks;
        inkWidths.append(right - left);
        p += 11 + qsizetype(rowBytes) * height + 1;
        ++blocks;
    }
    EXPECT_EQ(blocks, 3);
    // Twelve W's are wider than ten M's, so the lines were centred by their own widths, not by a
    // common one.
    EXPECT_GT(inkWidths[0], inkWidths[1]);
}

TEST(RasterSurface, RightToLeftCentredColumnStaysFlushRight) {
    const QString arabic = QStringLiteral("سلام");
    // Centring is requested, yet right-to-left text must end near the last dot, 575. The same
    // request with left-to-right text is the contrast: that one is centred.
    const QImage rtl = layoutRasterRow(
        {RasterColumn{arabic, 1, RasterAlign::center, ticketBodyStyle, Qt::RightToLeft}}, 0, 576,
        0);
    const QImage ltr =
        layoutRasterRow({RasterColumn{QStringLiteral("Hello"), 1, RasterAlign::center,
                                      ticketBodyStyle, Qt::LeftToRight}},
                        0, 576, 0);
    const auto [rl, rr] = inkSpan(rtl);
    EXPECT_GT(rr, 560);
    EXPECT_GT(rl, 400);
    const auto [ll, lr] = inkSpan(ltr);
    EXPECT_LE(std::abs(ll - (575 - lr)), 8);
}

TEST(RasterSurface, LeftToRightLinesAreWholeBytesWide) {
    for (const QString& text :
         {QStringLiteral("A"), QStringLiteral("Coca-Cola 330ml"),
          QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii")}) {
        // 300 is no multiple of 8, so the widest line allowed here is 296. Right-to-left lines
        // instead keep the exact width given, such as 301 below.
        for (const QImage& line : renderTextLines(text, ticketBodyStyle, 300, Qt::LeftToRight)) {
            EXPECT_EQ(line.width() % 8, 0) << text.toStdString();
            EXPECT_GE(line.width(), 8);
            EXPECT_LE(line.width(), 300);
        }
    }
    for (const QImage& line :
         renderTextLines(QStringLiteral("مرحبا"), ticketBodyStyle, 301, Qt::RightToLeft))
        EXPECT_EQ(line.width(), 301);
    EXPECT_TRUE(renderTextLines(QString(), ticketBodyStyle, 300, Qt::LeftToRight).isEmpty());
    EXPECT_EQ(renderTextLines(QStringLiteral("a\nb"), ticketBodyStyle, 300, Qt::LeftToRight).size(),
              2);
}

int inkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

TEST(RasterSurface, LineCutKeepsDotsBelowAndMarksAbove) {
    // A roomy line box never cuts ink; the tight one must keep the same ink
    // (the dots of ي and the hamza of أ reach past 1.05 × size).
    RasterTextStyle roomy = ticketBodyStyle;
    roomy.height = 3.0;
    for (const QString& text : {QStringLiteral("حي علي"), QStringLiteral("أحمد الضريبي"),
                                QStringLiteral("Typography gjpqy")}) {
        const auto tight = renderTextLines(text, ticketBodyStyle, 400, Qt::RightToLeft);
        const auto loose = renderTextLines(text, roomy, 400, Qt::RightToLeft);
        ASSERT_EQ(tight.size(), 1);
        EXPECT_EQ(inkPixels(tight.first()), inkPixels(loose.first())) << text.toStdString();
        EXPECT_LE(tight.first().height(), loose.first().height());
    }
}

TEST(RasterSurface, HostileTextStaysBounded) {
    // A name of 100 000 characters in a narrow column: the surface caps the
    // lines instead of allocating without end.
    const QString longName(100000, QLatin1Char('W'));
    // With no spaces to break at, the name has to be split inside the word; what lies past the
    // line cap is not returned.
    const auto lines = renderTextLines(longName, ticketBodyStyle, 40, Qt::LeftToRight);
    EXPECT_LE(lines.size(), 400);
    EXPECT_FALSE(lines.isEmpty());
}

struct LatinCase {
    const char* text;
    bool latin;
};

class MostlyLatin : public ::testing::TestWithParam<LatinCase> {};

TEST_P(MostlyLatin, Direction) {
    EXPECT_EQ(thermal::_isMostlyLatin(QString::fromUtf8(GetParam().text)), GetParam().latin)
        << GetParam().text;
}

// Latin needs no majority: the mixed name has 8 Arabic letters against 5 Latin ones and still
// counts. Digits, spaces and empty text give false, and the single letter of "A-1" is not enough.
INSTANTIATE_TEST_SUITE_P(Names, MostlyLatin,
                         ::testing::Values(LatinCase{"قهوة عربية", false},
                                           LatinCase{"12345", false},
                                           LatinCase{"Coca-Cola 330ml", true},
                                           LatinCase{"عصير Pepsi بارد", true},
                                           LatinCase{"A-1", false}, LatinCase{"", false},
                                           LatinCase{"   ", false}, LatinCase{"١٢٣", false}));

TEST(TrimHorizontalWhitespace, CropsToInkColumns) {
    QImage image(40, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Puts one dark pixel in each column from 10 to 20, so the crop is 20 - 10 + 1 = 11 wide. The
    // height stays 6 because only the sides are trimmed.
    for (int x = 10; x <= 20; ++x) image.setPixel(x, x % 6, qRgb(0, 0, 0));
    image.setPixel(15, 0, qRgb(200, 100, 200));  // one channel below 128 is ink
    const QImage trimmed = thermal::_trimHorizontalWhitespace(image);
    EXPECT_EQ(trimmed.size(), QSize(11, 6));

    // Without ink there is nothing to crop to, and the image keeps its size. Grey 130 lies just
    // above the limit.
    QImage blank(40, 6, QImage::Format_RGB32);
    blank.fill(qRgb(130, 130, 130));
    EXPECT_EQ(thermal::_trimHorizontalWhitespace(blank).size(), blank.size());
}

TEST(TextRenderer, ArabicShapesWithTheBundledFont) {
    const QFont font = rasterFont(ticketBodyStyle);
    for (const QString& sample :
         {QStringLiteral("فاتورة ضريبية مبسطة"), QStringLiteral("الإجمالي بدون الضريبة"),
          QStringLiteral("عصير Pepsi بارد")}) {
        QTextLayout layout(sample, font);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        // Only one line is created, so it is made wide: text that did not fit would give no glyphs
        // and escape the checks below.
        layout.createLine().setLineWidth(1000);
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun& run : runs) {
            // Qt silently takes another font for characters the chosen one lacks, and glyph 0
            // stands for a missing character. Both checks together show that the bundled family
            // covers the Arabic and the Latin text.
            EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("IBM Plex Sans Arabic"))
                << sample.toStdString();
            for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << sample.toStdString();
        }
    }
}

}  // namespace
