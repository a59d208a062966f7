/*
 * Lays out text and columns as black-on-white images and delivers them to one of two targets: an
 * ESC/POS ticket or a list of captured images. A row is first divided into boxes by flex, then
 * room is moved to columns that must stay whole, then the font shrinks where text still does not
 * fit, and only then is it drawn. Both sinks share this layout and differ in margins: the ticket
 * uses the whole paper, the capture leaves a margin on each side. Captured images are stacked by
 * compose in the order they were added.
 */
#include "app/printing/thermal/thermal_raster_sink.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "app/printing/escpos/esc_pos_ticket.h"
#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/text_line_renderer.h"

namespace {
// Has to agree with ThermalPaper::contentWidthDots, which takes off 64 dots, this margin twice:
// 576 - 64 = 512 on 80 mm paper.
constexpr int kCaptureMargin = 32;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) {
    return static_cast<int>(std::lround(v));
}

// A text never prints smaller than this share of its style's size.
constexpr double kSmallestShare = 0.55;

// Measured with the font the renderer draws with and rounded up, so a fraction of a dot does not
// make a text seem to fit.
int textWidth(const QString& text, const RasterTextStyle& style) {
    return static_cast<int>(std::ceil(QFontMetricsF(rasterFont(style)).horizontalAdvance(text)));
}

// The widest of the text's lines, or of its words: what must fit a column
// for the text to print whole, or without a word broken.
int neededWidth(const RasterColumn& column) {
    int widest = 0;
    const QStringList lines = column.text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (column.whole) {
            widest = std::max(widest, textWidth(line.trimmed(), column.style));
            continue;
        }
        // Only spaces separate words here, so a hyphenated name counts as one word.
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, textWidth(word, column.style));
    }
    return widest;
}

// The style made smaller, not below kSmallestShare, until the column's text
// needs no more than `width`.
RasterTextStyle fittedStyle(RasterColumn column, int width) {
    // The column is a copy, so its size can be lowered by one and measured again without touching
    // the caller's. Text that is still too wide at the end is wrapped by the line layout, inside a
    // word if need be.
    const double smallest = column.style.size * kSmallestShare;
    while (column.style.size > smallest && neededWidth(column) > width) column.style.size -= 1;
    return column.style;
}

// Room moved to `whole` columns too narrow for their text from the columns
// that yield it, each keeping its longest word; the columns stay in order.
void giveRoomToWholeColumns(const QList<RasterColumn>& columns, QList<RasterColumnBox>& boxes, int spacing) {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!columns[i].whole) continue;
        // Zero or negative when the text already fits, and then the inner loop does not run. A
        // column needing 120 with a box of 100 is short by 20; a yielding column of 300 that needs
        // 290 gives 10, and the next one is asked for the other 10.
        int short_ = neededWidth(columns[i]) - boxes[i].width;
        for (qsizetype j = 0; j < columns.size() && short_ > 0; ++j) {
            if (!columns[j].yields) continue;
            const int spare = boxes[j].width - neededWidth(columns[j]);
            // A yielding column that is itself too narrow has negative spare room; the inner max
            // turns that into zero, so nothing is taken from it.
            const int moved = std::clamp(short_, 0, std::max(0, spare));
            boxes[j].width -= moved;
            boxes[i].width += moved;
            short_ -= moved;
        }
    }
    if (boxes.isEmpty()) return;
    // Widths have changed, so the positions are worked out again from the first box. Room is only
    // moved, so the last box still ends where it did.
    int x = boxes.front().x;
    for (RasterColumnBox& box : boxes) {
        box.x = x;
        x += box.width + spacing;
    }
}
}  // namespace

QImage whiteImage(int width, int height) {
    // At least 1 × 1, because an image with no width or height is null and cannot be painted on.
    // The fill is needed since a new QImage holds undefined pixels.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QList<RasterColumnBox> rasterColumnBoxes(const QList<RasterColumn>& columns, int spacing, int width,
                                         int margin) {
    QList<RasterColumnBox> boxes;
    const qsizetype n = columns.size();
    if (n == 0) return boxes;
    int flexSum = 0;
    // A flex below 1 counts as 1, here and in the share below, so the sum cannot be zero.
    for (const RasterColumn& c : columns) flexSum += std::max(1, c.flex);
    const double available = width - double(spacing) * double(n - 1) - 2.0 * margin;
    int x = margin;
    for (const RasterColumn& c : columns) {
        // Each width is rounded on its own, so the total can differ slightly from the room
        // available. Flex 3, 5, 3 with spacing 2 and margin 32 on 576 dots shares out 508 as 139,
        // 231 and 139, which is 509.
        const int w = roundHalfAway(available * std::max(1, c.flex) / flexSum);
        boxes.append({x, w});
        x += w + spacing;
    }
    return boxes;
}

// Goes through the same boxes, moved room and fitted styles as layoutRasterRow; a change to one
// has to be made in the other, or the text reported here is no longer what is drawn.
QList<QStringList> rasterRowLines(const QList<RasterColumn>& columns, int spacing, int width, int margin) {
    QList<RasterColumnBox> boxes = rasterColumnBoxes(columns, spacing, width, margin);
    giveRoomToWholeColumns(columns, boxes, spacing);
    QList<QStringList> out;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int room = std::max(1, boxes[i].width);
        out << renderedTextLines(columns[i].text, fittedStyle(columns[i], room), room, columns[i].textDirection);
    }
    return out;
}

QImage layoutRasterRow(const QList<RasterColumn>& columns, int spacing, int width, int margin) {
    QList<RasterColumnBox> boxes = rasterColumnBoxes(columns, spacing, width, margin);
    giveRoomToWholeColumns(columns, boxes, spacing);
    // The columns are rendered before the canvas exists, because the row is as tall as its tallest
    // column.
    QList<QList<QImage>> lines;
    int rowHeight = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const RasterColumn& c = columns[i];
        // A word wider than its column, or an amount wider than its room,
        // prints smaller rather than broken.
        const int room = std::max(1, boxes[i].width);
        lines.append(renderTextLines(c.text, fittedStyle(c, room), room, c.textDirection));
        int h = 0;
        for (const QImage& line : lines.last()) h += line.height();
        rowHeight = std::max(rowHeight, h);
    }
    // No column produced a line; both sinks test for the null image and add nothing.
    if (rowHeight == 0) return {};

    QImage canvas = whiteImage(width, rowHeight);
    QPainter painter(&canvas);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const auto [x, w] = boxes[i];
        int y = 0;
        for (const QImage& line : lines[i]) {
            // Alignment only moves left-to-right lines, which are cut to their ink. Right-to-left
            // lines are as wide as the box and already flush right inside it. A line of 100 in a
            // box of 156 at x 420 goes to 420, 448 or 476 for left, center or right.
            int lx = x;
            if (columns[i].align == RasterAlign::center)
                lx = x + roundHalfAway((w - line.width()) / 2.0);
            else if (columns[i].align == RasterAlign::right)
                lx = x + w - line.width();
            painter.drawImage(lx, y, line);
            y += line.height();
        }
    }
    painter.end();
    return canvas;
}

void ThermalRasterSink::centeredText(const QString& text, const RasterTextStyle& style,
                                     Qt::LayoutDirection direction) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    const int paperWidth = paper().widthDots();
    const bool wholePaper = centersOnWholePaper();
    const auto lines =
        renderTextLines(trimmed, style, wholePaper ? paperWidth : contentWidthPixels(), direction);
    for (const QImage& raw : lines) {
        // Right-to-left lines arrive at full layout width with their ink flush right; centred like
        // that they would not move, hence the trim first.
        const QImage line = thermal::_trimHorizontalWhitespace(raw);
        if (!wholePaper) {
            imageRaster(line, RasterAlign::center);
            continue;
        }
        QImage canvas = whiteImage(paperWidth, line.height());
        QPainter painter(&canvas);
        // On the whole paper the centring is done in pixels: a line of 200 on 576 dots starts at
        // 188. The canvas then spans the paper, so it is handed on as left aligned.
        const int x = std::clamp(roundHalfAway((paperWidth - line.width()) / 2.0), 0, paperWidth);
        painter.drawImage(x, 0, line);
        painter.end();
        imageRaster(canvas, RasterAlign::left);
    }
}

// The ticket is held by reference and has to outlive the sink.
void TicketRasterSink::imageRaster(const QImage& image, RasterAlign align) {
    ticket_.image(image, align);
}

void TicketRasterSink::rowRaster(const QList<RasterColumn>& columns, int spacing) {
    const QImage row = layoutRasterRow(columns, spacing, paper().widthDots(), 0);
    if (!row.isNull()) ticket_.image(row, RasterAlign::left);
}

void TicketRasterSink::feed(int lines) {
    ticket_.feed(lines);
}

void TicketRasterSink::separator() {
    ticket_.separator();
}

ThermalPaper TicketRasterSink::paper() const {
    return ticket_.paper();
}

void CaptureRasterSink::imageRaster(const QImage& image, RasterAlign align) {
    const int width = paper_.widthDots();
    QImage canvas = whiteImage(width, image.height());
    int x = 0;
    // Narrower images are placed within the margins: 200 wide on 576 dots starts at 32 left, 188
    // centred or 344 right. An image as wide as the paper starts at 0 with no margin added.
    if (image.width() < width) {
        const int content = width - 2 * kCaptureMargin;
        if (align == RasterAlign::center)
            x = std::clamp(roundHalfAway((content - image.width()) / 2.0), 0, content);
        else if (align == RasterAlign::right)
            x = std::clamp(content - image.width(), 0, content);
        x += kCaptureMargin;
    }
    QPainter painter(&canvas);
    painter.drawImage(x, 0, image);
    painter.end();
    images_.append(canvas);
}

void CaptureRasterSink::rowRaster(const QList<RasterColumn>& columns, int spacing) {
    // The row image already spans the paper and has its margins, so it is stored directly and not
    // sent through imageRaster.
    const QImage row = layoutRasterRow(columns, spacing, paper_.widthDots(), kCaptureMargin);
    if (!row.isNull()) images_.append(row);
}

void CaptureRasterSink::feed(int lines) {
    // 20 pixels a line, within 12 to 240: 0 lines give 12, 1 gives 20, and 12 or more give 240.
    // The inner clamp comes first so that the product cannot overflow.
    const int height = std::clamp(20 * std::clamp(lines, 0, 1000), 12, 240);
    images_.append(whiteImage(paper_.widthDots(), height));
}

void CaptureRasterSink::separator() {
    const int content = paper_.contentWidthDots();
    RasterTextStyle style;
    style.size = 20;
    // Zero leaves the weight of the font as it is; rasterFont sets one only when it is above zero.
    style.weight = 0;
    style.defaultFamily = true;
    // One dash for each 12 dots of content, so 512 / 12 = 42 on 80 mm paper. Should the dashes be
    // wider than the content they wrap, and each resulting line is added.
    for (const QImage& line :
         renderTextLines(QString(content / 12, QLatin1Char('-')), style, content, Qt::LeftToRight))
        imageRaster(line, RasterAlign::center);
}

QImage CaptureRasterSink::compose() const {
    qint64 total = 0;
    for (const QImage& image : images_) total += image.height();
    // Heights of 20 and 30 give a canvas of 32 + 50 + 32 = 114, with the images at y 32 and 52.
    // With nothing captured it is just the two white bands.
    QImage canvas = whiteImage(paper_.widthDots(), static_cast<int>(total + 2 * kCaptureMargin));
    QPainter painter(&canvas);
    int y = kCaptureMargin;
    for (const QImage& image : images_) {
        painter.drawImage(0, y, image);
        y += image.height();
    }
    painter.end();
    return canvas;
}
