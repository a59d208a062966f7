/*
 * Builds trees of layout blocks and writes them as PDF pages that read from right to left. The
 * small factories only fill in Block fields; the Layout class then measures a tree at a given
 * width and paints it into rectangles of the measured size, working in points and scaling to
 * device units as it touches Qt. writePdf sets up the writer, and sends a page either through one
 * paint call or through paintFlow, which breaks between top-level blocks and table rows. Measuring
 * and painting must use the same widths, or text wraps differently from the height kept for it.
 */
#include "app/printing/a4/pdf_blocks.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace pdf {

// A maxLines above 0 caps the number of lines. With 1, wrapping is off as well and text that is
// too long ends in an ellipsis; 0 sets no cap.
BlockPtr text(const QString& value, const TextStyle& style, Qt::Alignment align, int maxLines) {
    auto b = std::make_shared<Block>();
    b->kind = Block::Kind::text;
    b->text = value;
    b->style = style;
    b->align = align;
    b->maxLines = maxLines;
    return b;
}

// The direction depends on the parent: a row takes the size as width and ignores it for its
// height, a column takes it as height.
BlockPtr gap(double size) {
    auto b = std::make_shared<Block>();
    b->kind = Block::Kind::gap;
    b->size = size;
    return b;
}

// Children are placed from the right edge leftwards in list order. spaceBetween shows only when no
// child has a flex share, since flex children use up the leftover width.
BlockPtr row(QList<Child> children, Qt::Alignment crossAlign, bool spaceBetween) {
    auto b = std::make_shared<Block>();
    b->kind = Block::Kind::row;
    b->children = std::move(children);
    b->crossAlign = crossAlign;
    b->spaceBetween = spaceBetween;
    return b;
}

BlockPtr column(QList<Child> children) {
    auto b = std::make_shared<Block>();
    b->kind = Block::Kind::column;
    b->children = std::move(children);
    return b;
}

// The 0 is the flex share, which matters only in rows; columns do not read it.
BlockPtr column(const QList<BlockPtr>& children) {
    QList<Child> list;
    for (const BlockPtr& c : children) list.append({c, 0});
    return column(std::move(list));
}

// Width and height are the space reserved in the layout. The picture is scaled to fit inside it
// without distortion.
BlockPtr image(const QImage& picture, double width, double height) {
    auto b = std::make_shared<Block>();
    b->kind = Block::Kind::image;
    b->image = picture;
    b->fixedWidth = width;
    b->fixedHeight = height;
    return b;
}

// Gives direct children only; table cells live in rows and are not included. A null block gives an
// empty list.
QList<BlockPtr> childrenOf(const BlockPtr& block) {
    QList<BlockPtr> out;
    if (block)
        for (const Child& c : block->children) out.append(c.block);
    return out;
}

namespace {

// Walks depth first and skips null blocks and cells. Texts come out in list order, which for a row
// means from right to left on the page.
void collectTexts(const Block* b, QList<const Block*>& out) {
    if (!b) return;
    if (b->kind == Block::Kind::text) out.append(b);
    for (const Child& c : b->children) collectTexts(c.block.get(), out);
    for (const TableRow& r : b->rows)
        for (const BlockPtr& cell : r.cells) collectTexts(cell.get(), out);
}

}  // namespace

// The pointers refer into the tree and are valid only while the caller keeps that tree alive.
QList<const Block*> textsOf(const BlockPtr& block) {
    QList<const Block*> out;
    collectTexts(block.get(), out);
    return out;
}

// Shares out the whole width by flex. With 1.5, 1.5, 1.2 and 4 the sum is 8.2, so 410 pt gives 75,
// 75, 60 and 200. Shares that sum to zero give zero widths instead of a division by zero.
QList<double> columnWidths(const Block& table, double width) {
    const double total = std::accumulate(table.columnFlex.begin(), table.columnFlex.end(), 0.0);
    QList<double> out;
    for (double f : table.columnFlex) out.append(total > 0 ? width * f / total : 0);
    return out;
}

namespace {

// Measures and paints for one device: points times `scale` are device units.
class Layout {
public:
    Layout(QPaintDevice* device, double scale) : device_(device), s_(scale) {}

    // The height and natural width are in points, while positions inside the layout are in device
    // units.
    struct LaidText {
        std::unique_ptr<QTextLayout> layout;
        double height = 0;
        double naturalWidth = 0;
        QFont font;
        // Number runs drawn on their own (see numberRuns).
        QList<QTextLayout::FormatRange> numbers;
    };

    // Inside right-to-left text the face shapes digits with glyphs of its
    // own that the PDF cannot map back to characters: such numbers would
    // vanish from copied or extracted text. They are laid out hidden in the
    // paragraph and drawn again on their own, as plain digits.
    static QList<QTextLayout::FormatRange> numberRuns(const QString& text) {
        // Separators count only between digits, so "1,250.50" and "5/3/2025" are one run each,
        // while a sign, a space or a closing full stop stays in the paragraph. Only the digits 0
        // to 9 are matched.
        static const QRegularExpression number(QStringLiteral("[0-9]+(?:[.,:/][0-9]+)*"));
        QList<QTextLayout::FormatRange> runs;
        QTextCharFormat hidden;
        hidden.setForeground(Qt::transparent);
        for (auto it = number.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            runs.append({int(m.capturedStart()), int(m.capturedLength()), hidden});
        }
        return runs;
    }

    // One right-to-left letter anywhere is enough, even after a Latin start. Digits and
    // punctuation do not count, so a plain code or amount is laid out left to right.
    static bool readsRightToLeft(const QString& text) {
        for (QChar c : text) {
            const QChar::Direction d = c.direction();
            if (d == QChar::DirR || d == QChar::DirAL) return true;
        }
        return false;
    }

    QFont fontOf(const TextStyle& style) const {
        QFont font = style.font;
        font.setPointSizeF(style.size);
        // Only raises the weight; otherwise the font keeps the weight it came with.
        if (style.bold) font.setWeight(QFont::Bold);
        return font;
    }

    // Lays the text out at a width in points, or on an unbounded line when there is none, which is
    // how natural widths are found. The device must be the one that is painted on, because font
    // metrics depend on its resolution.
    LaidText layText(const Block& b, std::optional<double> width) const {
        const QFont font = fontOf(b.style);
        QString value = b.text;
        // The text is shortened before layout, so direction and number runs are worked out on what
        // will really be shown.
        if (b.maxLines == 1 && width)
            value = QFontMetricsF(font, device_).elidedText(value, Qt::ElideRight, *width * s_);
        LaidText out;
        out.layout = std::make_unique<QTextLayout>(value, font, device_);
        out.font = font;
        QTextOption option;
        // Codes, numbers and Latin names keep their own order; Arabic reads
        // right to left.
        const bool rtl = readsRightToLeft(value);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The formats must be set before the lines are made. Left-to-right text needs no second
        // drawing of its numbers, and its list stays empty.
        if (rtl) {
            out.numbers = numberRuns(value);
            out.layout->setFormats(out.numbers);
        }
        // Without AlignAbsolute Qt would mirror left and right in right-to-left text, and
        // AlignRight would end up at the left.
        option.setAlignment(b.align | Qt::AlignAbsolute);
        option.setWrapMode(width && b.maxLines != 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                    : QTextOption::NoWrap);
        out.layout->setTextOption(option);
        // Keeps the shaped text after endLayout, since draw and glyphRuns need it again.
        out.layout->setCacheEnabled(true);
        out.layout->beginLayout();
        double y = 0;
        int lines = 0;
        const double lineWidth = width ? std::max(0.0, *width * s_) : 1e9;
        for (;;) {
            // Tested before createLine, so no line beyond the cap is opened and the height covers
            // only the lines shown.
            if (b.maxLines > 0 && lines >= b.maxLines) break;
            QTextLine line = out.layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            out.naturalWidth = std::max(out.naturalWidth, line.naturalTextWidth() / s_);
            ++lines;
        }
        out.layout->endLayout();
        out.height = y / s_;
        return out;
    }

    // The width a block would take without wrapping, in points. rowWidths asks for it for children
    // that have no flex share.
    double naturalWidth(const Block& b) const {
        switch (b.kind) {
            case Block::Kind::text: return layText(b, std::nullopt).naturalWidth;
            case Block::Kind::gap: return b.size;
            case Block::Kind::box:
                if (b.fixedWidth) return *b.fixedWidth;
                return b.padding.left() + b.padding.right() + 2 * b.borderWidth +
                       (b.children.isEmpty() ? 0 : naturalWidth(*b.children.first().block));
            case Block::Kind::row: {
                double sum = 0;
                for (const Child& c : b.children) sum += naturalWidth(*c.block);
                return sum;
            }
            case Block::Kind::column: {
                double widest = 0;
                for (const Child& c : b.children) widest = std::max(widest, naturalWidth(*c.block));
                return widest;
            }
            // A table has no width of its own; inside a row it needs a flex share to be visible.
            case Block::Kind::table: return 0;
            case Block::Kind::image:
            case Block::Kind::barcode: return b.fixedWidth.value_or(0);
        }
        return 0;
    }

    // Settles the widths in two steps: children without flex get their natural width, then flex
    // children divide what is left. Height and paint both call this, so they agree on where text
    // wraps.
    QList<double> rowWidths(const Block& r, double width) const {
        QList<double> widths;
        double fixed = 0;
        double flex = 0;
        for (const Child& c : r.children) {
            const double w = c.flex > 0 ? 0 : naturalWidth(*c.block);
            widths.append(w);
            fixed += w;
            flex += c.flex;
        }
        if (fixed > width && fixed > 0) {
            // Too wide: texts give up width in proportion and wrap.
            double shrinkable = 0;
            for (qsizetype i = 0; i < widths.size(); ++i)
                if (r.children[i].block->kind == Block::Kind::text) shrinkable += widths[i];
            // Example: texts of 80 and 40 with a gap of 16 need 136 in a width of 100. The excess
            // of 36 is split 24 to 12, giving 56 + 16 + 28 = 100. Gaps, images and boxes keep
            // their size.
            const double excess = fixed - width;
            if (shrinkable > 0)
                for (qsizetype i = 0; i < widths.size(); ++i)
                    if (r.children[i].block->kind == Block::Kind::text)
                        widths[i] = std::max(0.0, widths[i] - excess * widths[i] / shrinkable);
            fixed = std::accumulate(widths.begin(), widths.end(), 0.0);
        }
        // Zero when the fixed children fill the row, in which case flex children get no width.
        const double free = std::max(0.0, width - fixed);
        for (qsizetype i = 0; i < widths.size(); ++i)
            if (r.children[i].flex > 0) widths[i] = free * r.children[i].flex / flex;
        return widths;
    }

    // Must match the inner rectangle that paint uses for a box. A fixed width wider than the space
    // offered is cut down to that space.
    double boxInnerWidth(const Block& b, double width) const {
        const double outer = b.fixedWidth ? std::min(*b.fixedWidth, width) : width;
        return std::max(0.0, outer - b.padding.left() - b.padding.right() - 2 * b.borderWidth);
    }

    // The tallest cell decides. Cells beyond the last column are ignored here and in paintTable
    // alike, and a short row leaves its remaining columns empty.
    double tableRowHeight(const TableRow& r, const QList<double>& widths) const {
        double h = 0;
        for (qsizetype i = 0; i < r.cells.size() && i < widths.size(); ++i)
            h = std::max(h, height(*r.cells[i], widths[i]));
        return h;
    }

    // Returns points and lays texts out anew on each call. Pass the width the block will be
    // painted at, since wrapping decides the height.
    double height(const Block& b, double width) const {
        switch (b.kind) {
            case Block::Kind::text: return layText(b, width).height;
            case Block::Kind::gap: return b.size;
            case Block::Kind::box:
                if (b.fixedHeight) return *b.fixedHeight;
                return b.padding.top() + b.padding.bottom() + 2 * b.borderWidth +
                       (b.children.isEmpty()
                            ? 0
                            : height(*b.children.first().block, boxInnerWidth(b, width)));
            case Block::Kind::row: {
                const QList<double> widths = rowWidths(b, width);
                double h = 0;
                // A gap in a row is horizontal space; counting its size as height would make the
                // row too tall.
                for (qsizetype i = 0; i < b.children.size(); ++i)
                    if (b.children[i].block->kind != Block::Kind::gap)
                        h = std::max(h, height(*b.children[i].block, widths[i]));
                return h;
            }
            case Block::Kind::column: {
                double h = 0;
                for (const Child& c : b.children) h += height(*c.block, width);
                return h;
            }
            case Block::Kind::table: {
                const QList<double> widths = columnWidths(b, width);
                double h = 0;
                for (const TableRow& r : b.rows) h += tableRowHeight(r, widths);
                return h;
            }
            case Block::Kind::image:
            case Block::Kind::barcode: return b.fixedHeight.value_or(0);
        }
        return 0;
    }

    // Draws the hidden numbers visibly, using the pen already set on the painter. It must follow
    // the drawing of the paragraph with the same origin.
    void drawNumbers(QPainter& p, const LaidText& t, const QPointF& origin) const {
        const QString all = t.layout->text();
        for (const QTextLayout::FormatRange& run : t.numbers) {
            for (int i = 0; i < t.layout->lineCount(); ++i) {
                const QTextLine line = t.layout->lineAt(i);
                // A number may wrap, so each line draws only its own part. For a run at 10 with
                // length 6 and a line holding characters 0 to 12, this line draws 10 to 12 and the
                // next one the rest.
                const int start = std::max(run.start, line.textStart());
                const int end =
                    std::min(run.start + run.length, line.textStart() + line.textLength());
                if (start >= end) continue;
                QRectF hiddenRect;
                // One number can be split over several glyph runs, so their rectangles are united
                // before centring.
                for (const QGlyphRun& run : line.glyphRuns(start, end - start))
                    hiddenRect |= run.boundingRect();
                if (hiddenRect.isNull()) continue;
                QTextLayout piece(all.mid(start, end - start), t.font, device_);
                QTextOption option;
                option.setTextDirection(Qt::LeftToRight);
                option.setWrapMode(QTextOption::NoWrap);
                piece.setTextOption(option);
                piece.beginLayout();
                QTextLine pieceLine = piece.createLine();
                pieceLine.setLineWidth(1e9);
                pieceLine.setPosition(QPointF(0, 0));
                piece.endLayout();
                // Centred on the hidden run, whose glyphs may be a little
                // wider or narrower.
                const double pieceWidth = pieceLine.naturalTextWidth();
                // Kept inside the line, so a number at its edge is not cut.
                const double x =
                    std::clamp(hiddenRect.center().x() - pieceWidth / 2, line.x(),
                               std::max(line.x(), line.x() + line.width() - pieceWidth));
                // Matches baselines rather than tops: with a line ascent of 30 and a piece ascent
                // of 28, the piece starts 2 units lower than the line.
                const double baseline = line.y() + line.ascent() - pieceLine.ascent();
                piece.draw(&p, origin + QPointF(x, baseline));
            }
        }
    }

    QRectF dev(const QRectF& r) const {
        return {r.x() * s_, r.y() * s_, r.width() * s_, r.height() * s_};
    }

    // Fills first and strokes afterwards, so the border lies on top of the fill. Antialiasing is
    // confined to this call by save and restore.
    void paintFrame(QPainter& p, const QRectF& r, const std::optional<QColor>& fill,
                    const std::optional<QColor>& border, double borderWidth, double radius) const {
        const QRectF area = dev(r);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        if (fill) {
            QPainterPath path;
            path.addRoundedRect(area, radius * s_, radius * s_);
            p.fillPath(path, *fill);
        }
        if (border && borderWidth > 0) {
            // A pen paints half its width on each side of the path. Moving the path inwards by
            // half keeps the border inside the rectangle; for a border of 1.5 and a radius of 10,
            // the path has a radius of 9.25.
            const double half = borderWidth * s_ / 2;
            const QRectF inset = area.adjusted(half, half, -half, -half);
            p.setPen(QPen(*border, borderWidth * s_));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(inset, std::max(0.0, radius * s_ - half),
                              std::max(0.0, radius * s_ - half));
        }
        p.restore();
    }

    // Paints the rows from top to bottom with columns from the left, then the grid. The grid comes
    // last because the row fills would otherwise cover half of each line.
    void paintTable(QPainter& p, const Block& b, const QRectF& r) const {
        const QList<double> widths = columnWidths(b, r.width());
        double y = r.top();
        // Collects the top edge and the bottom of each row, one more edge than there are rows.
        QList<double> rowEdges{y};
        for (const TableRow& tr : b.rows) {
            const double h = tableRowHeight(tr, widths);
            p.fillRect(dev(QRectF(r.left(), y, r.width(), h)), tr.fill);
            double x = r.left();
            for (qsizetype i = 0; i < tr.cells.size() && i < widths.size(); ++i) {
                // A cell gets its own height, not that of the row, so shorter cells stay at the
                // top.
                const double ch = height(*tr.cells[i], widths[i]);
                paint(p, *tr.cells[i], QRectF(x, y, widths[i], ch));
                x += widths[i];
            }
            y += h;
            rowEdges.append(y);
        }
        p.save();
        p.setPen(QPen(b.gridColor, b.gridWidth * s_, Qt::SolidLine, Qt::SquareCap));
        for (double e : rowEdges)
            p.drawLine(QPointF(r.left() * s_, e * s_), QPointF(r.right() * s_, e * s_));
        double x = r.left();
        p.drawLine(QPointF(x * s_, r.top() * s_), QPointF(x * s_, y * s_));
        for (double w : widths) {
            x += w;
            p.drawLine(QPointF(x * s_, r.top() * s_), QPointF(x * s_, y * s_));
        }
        p.restore();
    }

    // Expects a rectangle as tall as height() reports for its width; nothing here cuts off a block
    // that is larger.
    void paint(QPainter& p, const Block& b, const QRectF& r) const {
        switch (b.kind) {
            case Block::Kind::gap: return;
            case Block::Kind::text: {
                LaidText t = layText(b, r.width());
                // The pen colours the paragraph and also the numbers that drawNumbers adds.
                p.setPen(b.style.color);
                const QPointF origin(r.left() * s_, r.top() * s_);
                t.layout->draw(&p, origin);
                drawNumbers(p, t, origin);
                return;
            }
            case Block::Kind::box: {
                paintFrame(p, r, b.fill, b.borderColor, b.borderWidth, b.radius);
                if (b.children.isEmpty()) return;
                // The child starts inside both border and padding, in step with boxInnerWidth.
                const double inset = b.borderWidth;
                const QRectF inner =
                    r.adjusted(b.padding.left() + inset, b.padding.top() + inset,
                               -b.padding.right() - inset, -b.padding.bottom() - inset);
                paint(p, *b.children.first().block, inner);
                return;
            }
            case Block::Kind::row: {
                const QList<double> widths = rowWidths(b, r.width());
                const double used = std::accumulate(widths.begin(), widths.end(), 0.0);
                // Children of 100 and 60 in a row of 300 leave 140 between them. The test for more
                // than one child avoids dividing by zero.
                const double between =
                    b.spaceBetween && widths.size() > 1
                        ? std::max(0.0, r.width() - used) / double(widths.size() - 1)
                        : 0;
                // Marks the right edge of the next child and moves left. If fixed children are too
                // wide in total, the row runs over its left edge.
                double right = r.right();
                for (qsizetype i = 0; i < b.children.size(); ++i) {
                    const Block& c = *b.children[i].block;
                    const double h = c.kind == Block::Kind::gap ? 0 : height(c, widths[i]);
                    const double y =
                        b.crossAlign & Qt::AlignVCenter ? r.top() + (r.height() - h) / 2 : r.top();
                    paint(p, c, QRectF(right - widths[i], y, widths[i], h));
                    right -= widths[i] + between;
                }
                return;
            }
            case Block::Kind::column: {
                double total = 0;
                QList<double> heights;
                for (const Child& c : b.children) {
                    // Measured at the full column width even for narrower children; a box with a
                    // fixed width limits itself in boxInnerWidth, so the result still fits.
                    heights.append(height(*c.block, r.width()));
                    total += heights.last();
                }
                double y =
                    b.crossAlign & Qt::AlignVCenter ? r.top() + (r.height() - total) / 2 : r.top();
                for (qsizetype i = 0; i < b.children.size(); ++i) {
                    const Block& c = *b.children[i].block;
                    double w = r.width();
                    double x = r.left();
                    if (c.fixedWidth && *c.fixedWidth < w) {
                        w = *c.fixedWidth;
                        // Right to left: a narrower child stands at the right.
                        x = b.centreChildren ? r.left() + (r.width() - w) / 2 : r.right() - w;
                    }
                    paint(p, c, QRectF(x, y, w, heights[i]));
                    y += heights[i];
                }
                return;
            }
            case Block::Kind::table: paintTable(p, b, r); return;
            case Block::Kind::image: {
                // A missing picture leaves its reserved space empty.
                if (b.image.isNull()) return;
                // A picture of 200 by 100 in a space of 72 by 72 becomes 72 by 36 and is centred,
                // 18 pt below the top.
                const QSizeF fitted = QSizeF(b.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.left() + (r.width() - fitted.width()) / 2,
                                    r.top() + (r.height() - fitted.height()) / 2, fitted.width(),
                                    fitted.height());
                p.drawImage(dev(target), b.image);
                return;
            }
            case Block::Kind::barcode: {
                // Bars are given as fractions of the rectangle: in a width of 200, x 0.25 and
                // width 0.01 give a bar that starts at 50 and is 2 pt wide.
                for (const QRectF& bar : b.bars)
                    p.fillRect(
                        dev(QRectF(r.left() + bar.x() * r.width(), r.top() + bar.y() * r.height(),
                                   bar.width() * r.width(), bar.height() * r.height())),
                        Qt::black);
                return;
            }
        }
    }

private:
    // Not owned; it must outlive the layout and every LaidText made from it.
    QPaintDevice* device_;
    double s_;
};

// An A4 page of about 595.28 by 841.89 pt with margins of 32 leaves about 531.28 by 777.89.
QRectF contentRectOf(const PdfPage& page) {
    return QRectF(page.margins.left(), page.margins.top(),
                  page.page.width - page.margins.left() - page.margins.right(),
                  page.page.height - page.margins.top() - page.margins.bottom());
}

// The writer gets a page without margins, so the painter's origin is the corner of the paper and
// the margins in PdfPage are not applied twice.
QPageLayout writtenLayout(const PageFormat& format) {
    PageFormat box = format;
    box.marginTop = box.marginBottom = box.marginLeft = box.marginRight = 0;
    return box.toPageLayout();
}

// One table row at a time, so pages may break between rows.
BlockPtr tableOfRow(const Block& table, const TableRow& r) {
    // Copies the column shares and the grid settings too, so a row painted alone lines up with its
    // neighbours and draws its own edges.
    auto b = std::make_shared<Block>(table);
    b->rows = {r};
    return b;
}

// The smallest piece that paintFlow moves to another page as a whole.
struct FlowItem {
    BlockPtr block;
    BlockPtr header;  // the header of the table the row belongs to
    // The original table, used only to tell which rows belong together; it stays null for other
    // blocks.
    const Block* table = nullptr;
};

// Splits only tables that are direct children of the root; a table inside a box stays whole. The
// root itself is not painted, so its children should be blocks meant to stack downwards.
QList<FlowItem> flowItems(const Block& root) {
    QList<FlowItem> items;
    for (const Child& c : root.children) {
        const Block& b = *c.block;
        if (b.kind != Block::Kind::table || b.rows.isEmpty()) {
            items.append({c.block, nullptr, nullptr});
            continue;
        }
        BlockPtr header;
        for (const TableRow& r : b.rows) {
            BlockPtr one = tableOfRow(b, r);
            // A header row applies to the rows after it until another one replaces it. Rows before
            // the first header have none to repeat.
            if (r.header) {
                header = one;
                items.append({one, nullptr, &b});
            } else {
                items.append({one, header, &b});
            }
        }
    }
    return items;
}

// The writer keeps whole points: lay out on the page box it actually wrote,
// or content at the far edge is cut.
QRectF writtenArea(const PdfPage& page, const QPdfWriter& writer) {
    // Only the size is replaced: if the writer kept 595 by 842, margins of 32 leave 531 by 778.
    PdfPage written = page;
    const QRect box = writer.pageLayout().fullRectPoints();
    written.page.width = box.width();
    written.page.height = box.height();
    return contentRectOf(written);
}

// Stacks the items downwards and opens a page when the next one does not fit. y is the distance
// from the top of the content area, not of the paper.
void paintFlow(QPdfWriter& writer, QPainter& p, const Layout& layout, const PdfPage& page) {
    const QRectF area = writtenArea(page, writer);
    const QList<FlowItem> items = flowItems(*page.content);
    double y = 0;
    int pageIndex = 0;
    // The page on which each table last showed its header; a row on a different page first paints
    // the header again.
    QHash<const Block*, int> headerPage;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FlowItem& item = items[i];
        const bool isGap = item.block->kind == Block::Kind::gap;
        // Space between blocks is pointless at the top of a continued page. On the first page a
        // leading gap is kept.
        if (isGap && y == 0 && pageIndex > 0) continue;
        double h = layout.height(*item.block, area.width());
        // A header with no row below it on the page moves with its first row.
        double needed = h;
        // With 778 pt available and y at 740, a header of 35 would fit alone, but with a first row
        // of 35 it needs 70, so both move to the next page.
        if (!item.header && item.table && i + 1 < items.size() && items[i + 1].table == item.table)
            needed += layout.height(*items[i + 1].block, area.width());
        // An item at the top of a page is painted there even if it is too tall, which avoids a run
        // of empty pages. The small tolerance keeps rounding from forcing a break on an exact fit.
        if (y > 0 && y + needed > area.height() + 1e-6) {
            // The layout must be set before newPage to apply to the page being opened.
            writer.setPageLayout(writtenLayout(page.page));
            writer.newPage();
            ++pageIndex;
            y = 0;
            if (isGap) continue;
        }
        // Only true after a break, since the header's own item records its page in the branch
        // below.
        if (item.header && headerPage.value(item.table, -1) != pageIndex) {
            const double hh = layout.height(*item.header, area.width());
            layout.paint(p, *item.header, QRectF(area.left(), area.top() + y, area.width(), hh));
            y += hh;
            headerPage[item.table] = pageIndex;
        } else if (!item.header && item.table) {
            headerPage[item.table] = pageIndex;
        }
        layout.paint(p, *item.block, QRectF(area.left(), area.top() + y, area.width(), h));
        y += h;
    }
}

}  // namespace

// Returns the whole PDF in memory and throws std::runtime_error if painting cannot start. An empty
// list still gives a document with one blank page.
QByteArray writePdf(const QList<PdfPage>& source, const QString& title) {
    QList<PdfPage> pages = source;
    if (pages.isEmpty()) {
        PdfPage blank;
        blank.page = {595.275590551181, 841.8897637795275, 0, 0, 0, 0};
        blank.content = column(QList<BlockPtr>{});
        pages.append(blank);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Tovan Cashier"));
        if (!title.isEmpty()) writer.setTitle(title);
        writer.setPageLayout(writtenLayout(pages.first().page));
        QPainter painter;
        if (!painter.begin(&writer)) throw std::runtime_error("PDF writer not ready");
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Blocks are measured in points, 72 to the inch, so this factor turns them into writer
        // units.
        const double scale = kPdfResolution / 72.0;
        const Layout layout(&writer, scale);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const PdfPage& page = pages[i];
            // The painter's begin has already opened the first page; a newPage for it would leave
            // a blank sheet in front.
            if (i > 0) {
                writer.setPageLayout(writtenLayout(page.page));
                writer.newPage();
            }
            const QRectF area = writtenArea(page, writer);
            painter.setClipRect(QRectF(area.left() * scale, area.top() * scale,
                                       area.width() * scale, area.height() * scale));
            // A page without content stays in the document as an empty one.
            if (!page.content) continue;
            if (page.flow) {
                paintFlow(writer, painter, layout, page);
            } else {
                // Capping the height keeps centred content that is too tall from starting above
                // the area; what exceeds the area is clipped.
                const double h =
                    std::min(layout.height(*page.content, area.width()), area.height());
                const double y =
                    page.centreVertically ? area.top() + (area.height() - h) / 2 : area.top();
                layout.paint(painter, *page.content, QRectF(area.left(), y, area.width(), h));
            }
        }
        // Ends the document and writes its closing parts into the buffer, so it must happen before
        // the bytes are returned.
        painter.end();
    }
    return out;
}

// Uses the page size as given, while painting uses the whole points the writer kept, so the two
// can differ by a fraction of a point.
QRectF contentRect(const PdfPage& page) {
    return contentRectOf(page);
}

// Lists the texts for which the font lacks at least one character, each text block once however
// many are missing. Fonts that allow merging may hide a gap by borrowing from another typeface.
QStringList textsWithMissingGlyphs(const BlockPtr& block) {
    QStringList missing;
    // Nothing is painted on this image; it only gives the layout a device with the same resolution
    // as the PDF.
    QImage probe(1, 1, QImage::Format_ARGB32);
    probe.setDotsPerMeterX(int(kPdfResolution / 0.0254));
    probe.setDotsPerMeterY(int(kPdfResolution / 0.0254));
    const Layout layout(&probe, kPdfResolution / 72.0);
    for (const Block* t : textsOf(block)) {
        // Without a width nothing is shortened or wrapped, so the full text is checked.
        const Layout::LaidText laid = layout.layText(*t, std::nullopt);
        bool ok = true;
        for (const QGlyphRun& run : laid.layout->glyphRuns())
            for (quint32 glyph : run.glyphIndexes())
                if (glyph == 0) ok = false;
        if (!ok) missing.append(t->text);
    }
    return missing;
}

}  // namespace pdf
