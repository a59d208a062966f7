#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

#include "platform/page_format.h"

class QPainter;
class QPaintDevice;

// A small block layout for PDF pages: each block measures itself for a
// width, then paints into a rectangle. Geometry is in points; it is turned
// into device units only when painting, so fonts are never scaled twice.
namespace pdf {

struct TextStyle {
    QFont font;
    double size = 10;
    QColor color;
    bool bold = false;
    bool operator==(const TextStyle&) const = default;
};

struct Block;
using BlockPtr = std::shared_ptr<const Block>;

struct Child {
    BlockPtr block;
    // Share of a row's free width; 0 keeps the child's own width.
    double flex = 0;
};

struct TableRow {
    QList<BlockPtr> cells;  // left to right
    QColor fill;
    bool header = false;
};

struct Block {
    enum class Kind { text, gap, box, row, column, table, image, barcode };
    Kind kind = Kind::gap;

    // text
    QString text;
    TextStyle style;
    Qt::Alignment align = Qt::AlignRight;
    int maxLines = 0;  // 0: as many as the text needs; 1: one line, elided at its end

    // gap: height in a column, width in a row
    double size = 0;

    // box
    std::optional<QColor> fill;
    std::optional<QColor> borderColor;
    double borderWidth = 0;
    double radius = 0;
    QMarginsF padding;
    std::optional<double> fixedWidth;
    std::optional<double> fixedHeight;

    // box (one child), row and column
    QList<Child> children;
    // row: AlignTop or AlignVCenter; column: AlignTop, or AlignVCenter to
    // centre the column in the height it is given.
    Qt::Alignment crossAlign = Qt::AlignTop;
    // row: the first child at the right edge, the last at the left edge
    bool spaceBetween = false;
    // column: horizontal placement of children narrower than the column
    bool centreChildren = false;

    // table
    QList<double> columnFlex;  // left to right
    QList<TableRow> rows;
    QColor gridColor;
    double gridWidth = 1;

    // image (fitted, centred, uncropped) and barcode (bars in the unit square)
    QImage image;
    QList<QRectF> bars;
};

BlockPtr text(const QString& text, const TextStyle& style, Qt::Alignment align = Qt::AlignRight,
              int maxLines = 0);
BlockPtr gap(double size);
BlockPtr row(QList<Child> children, Qt::Alignment crossAlign = Qt::AlignTop,
             bool spaceBetween = false);
BlockPtr column(QList<Child> children);
BlockPtr column(const QList<BlockPtr>& children);
BlockPtr image(const QImage& image, double width, double height);

// The children of a row or column, in order.
QList<BlockPtr> childrenOf(const BlockPtr& block);
// Every text of a block tree, depth first.
QList<const Block*> textsOf(const BlockPtr& block);

// Widths of a table's columns, left to right, for a table this wide.
QList<double> columnWidths(const Block& table, double width);

// What one PDF page holds: the page box, the content inside the margins.
struct PdfPage {
    PageFormat page;    // the written page box; its margins are not used
    QMarginsF margins;  // where content goes
    BlockPtr content;   // a column
    // A column longer than the page goes on over further pages of the same
    // box: breaks fall between its children and between table rows, the
    // table header repeating. Without it the content is cut at the page end.
    bool flow = false;
    bool centreVertically = false;
};

// Where the content of a page goes, in points.
QRectF contentRect(const PdfPage& page);

// Dots per inch of the writer; text is laid out for this device.
inline constexpr int kPdfResolution = 1200;

// Writes the pages, in order, to PDF bytes. Throws std::runtime_error when
// the writer cannot be painted on.
QByteArray writePdf(const QList<PdfPage>& pages, const QString& title = {});

// Lays out every text of the tree as painting would and gives those that
// need a glyph their font lacks.
QStringList textsWithMissingGlyphs(const BlockPtr& block);

}  // namespace pdf
