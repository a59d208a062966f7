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
constexpr int kMaxLines = 2000;
}  // namespace

QFont rasterFont(const RasterTextStyle& style) {
    QFont font = style.defaultFamily ? QGuiApplication::font() : QFont();
    if (!style.defaultFamily) {
        font.setFamilies({kTicketFontFamily});
        font.setWeight(static_cast<QFont::Weight>(style.weight));
    }
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size > 0 ? style.size : 24))));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QList<QImage> renderTextLines(const QString& text, const RasterTextStyle& style, int maxWidth,
                              Qt::LayoutDirection direction) {
    QList<QImage> out;
    if (text.isEmpty() || maxWidth <= 0) return out;

    const QFont font = rasterFont(style);
    QString paragraph = text;
    paragraph.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute
                                                     : Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    // The line box is size × factor, shared between ascent and descent as the
    // font shares them.
    const QFontMetricsF metrics(font);
    const double size = font.pixelSize();
    const double box = size * (style.height > 0 ? style.height : 1.0);
    const double fontHeight = metrics.ascent() + metrics.descent();
    const double ascent = fontHeight > 0 ? box * metrics.ascent() / fontHeight : box;
    const double descent = box - ascent;

    struct LineBox {
        double baseline;
        double width;
    };
    QList<LineBox> boxes;
    double top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (boxes.size() >= kMaxLines) break;
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, top + ascent - line.ascent()));
        boxes.append({top + ascent, line.naturalTextWidth()});
        top += box;
    }
    layout.endLayout();
    if (boxes.isEmpty() || top <= 0) return out;

    QImage canvas(maxWidth, static_cast<int>(std::ceil(top)), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(0, 0));
    painter.end();

    const int imageHeight = canvas.height();
    for (const LineBox& b : boxes) {
        const int y0 =
            std::clamp(static_cast<int>(std::floor(b.baseline - ascent)), 0, imageHeight - 1);
        const int y1 =
            std::clamp(static_cast<int>(std::ceil(b.baseline + descent)), y0 + 1, imageHeight);
        int width = maxWidth;
        if (direction != Qt::RightToLeft) {
            const int ink = static_cast<int>(std::ceil(b.width));
            width = std::clamp((ink + 7) / 8 * 8, 8, maxWidth);
        }
        out.append(canvas.copy(0, y0, width, y1 - y0));
    }
    return out;
}
