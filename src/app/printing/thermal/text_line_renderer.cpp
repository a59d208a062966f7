#include "app/printing/thermal/text_line_renderer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {
// Bounds the work a hostile text can cause: far more lines than any ticket
// needs, far fewer than would exhaust memory.
constexpr int kMaxLines = 400;
bool rowHasInk(const QImage& image, int y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
        if (qGray(line[x]) < 128) return true;
    return false;
}

}  // namespace

QFont rasterFont(const RasterTextStyle& style) {
    QFont font = style.defaultFamily ? QGuiApplication::font() : QFont();
    if (!style.defaultFamily) font.setFamilies({kTicketFontFamily});
    if (style.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 1, 1000)));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size > 0 ? style.size : 24))));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

namespace {

// The paragraph laid out in lines of `maxWidth`; `lines` gets them.
void layOut(QTextLayout& layout, const QString& text, const QFont& font, int maxWidth,
            Qt::LayoutDirection direction, QList<QTextLine>& lines) {
    QString paragraph = text;
    paragraph.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(paragraph);
    layout.setFont(font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute
                                                     : Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (lines.size() >= kMaxLines) break;
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, 0));
        lines.append(line);
    }
    layout.endLayout();
}

}  // namespace

QStringList renderedTextLines(const QString& text, const RasterTextStyle& style, int maxWidth,
                              Qt::LayoutDirection direction) {
    QStringList out;
    if (text.isEmpty() || maxWidth <= 0) return out;
    QTextLayout layout;
    QList<QTextLine> lines;
    layOut(layout, text, rasterFont(style), maxWidth, direction, lines);
    for (const QTextLine& line : lines)
        out << layout.text().mid(line.textStart(), line.textLength()).trimmed();
    return out;
}

QList<QImage> renderTextLines(const QString& text, const RasterTextStyle& style, int maxWidth,
                              Qt::LayoutDirection direction) {
    QList<QImage> out;
    if (text.isEmpty() || maxWidth <= 0) return out;

    const QFont font = rasterFont(style);

    // The line box is size × factor, shared between ascent and descent as the
    // font shares them.
    const QFontMetricsF metrics(font);
    const double size = font.pixelSize();
    const double box = size * (style.height > 0 ? style.height : 1.0);
    const double fontHeight = metrics.ascent() + metrics.descent();
    const double ascent = fontHeight > 0 ? box * metrics.ascent() / fontHeight : box;
    const double descent = box - ascent;

    QTextLayout layout;
    QList<QTextLine> lines;
    layOut(layout, text, font, maxWidth, direction, lines);
    if (lines.isEmpty() || box <= 0) return out;

    // Each line is painted alone on a canvas as tall as the font, then cut to
    // its line box. Arabic dots below the baseline and marks above tall
    // letters reach past a box of 1.05 × size: where this line's ink does, the
    // cut grows to keep it, so no letter loses its dots. Painting lines apart
    // keeps a neighbour's ink out of the grown cut.
    const int pad = 2;
    const int canvasHeight =
        static_cast<int>(std::ceil(metrics.ascent() + metrics.descent())) + 2 * pad;
    const double canvasBaseline = pad + metrics.ascent();
    for (const QTextLine& line : lines) {
        QImage canvas(maxWidth, canvasHeight, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setPen(Qt::black);
        line.draw(&painter, QPointF(0, canvasBaseline - line.ascent()));
        painter.end();

        int top = static_cast<int>(std::floor(canvasBaseline - ascent));
        int bottom = static_cast<int>(std::ceil(canvasBaseline + descent));
        for (int y = 0; y < top; ++y)
            if (rowHasInk(canvas, y)) {
                top = y;
                break;
            }
        for (int y = canvasHeight - 1; y >= bottom; --y)
            if (rowHasInk(canvas, y)) {
                bottom = y + 1;
                break;
            }
        top = std::clamp(top, 0, canvasHeight - 1);
        bottom = std::clamp(bottom, top + 1, canvasHeight);
        int width = maxWidth;
        if (direction != Qt::RightToLeft) {
            const int ink = static_cast<int>(std::ceil(line.naturalTextWidth()));
            width = std::clamp((ink + 7) / 8 * 8, 8, maxWidth);
        }
        out.append(canvas.copy(0, top, width, bottom - top));
    }
    return out;
}
