/*
 * Loads the fonts and logo of the A4 documents and turns shop, title, item and total data into
 * styled block trees. The builders only assemble pdf::Block objects: textStyle supplies the type
 * settings, pdfBox the frames, and larger pieces such as summaryBox are composed from smaller
 * ones. buildDocument wraps the finished tree in one flowing page and hands it to pdf::writePdf,
 * where measuring, painting and page breaks happen. A theme must come from loadNow or load, since
 * a default-constructed one has neither the checked fonts nor a logo.
 */
#include "app/printing/a4/a4_invoice_pdf_theme.h"

#include <QFontInfo>
#include <stdexcept>

// Also the default text colour, and the fill of the title bar and the table header. Each colour is
// built on its first call and then kept, so it does not depend on the order in which static
// objects are set up.
const QColor& a4PrimaryColor() {
    static const QColor c(QStringLiteral("#122E3E"));
    return c;
}
// Frames the summary rows.
const QColor& a4AccentColor() {
    static const QColor c(QStringLiteral("#F3A538"));
    return c;
}
// Shared by the card borders and the grid of the items table.
const QColor& a4BorderColor() {
    static const QColor c(QStringLiteral("#DDE3E8"));
    return c;
}
// The fill behind info cards and notes.
const QColor& a4LightBg() {
    static const QColor c(QStringLiteral("#F5F7F9"));
    return c;
}
const QColor& a4GreyColor() {
    static const QColor c(QStringLiteral("#616161"));
    return c;
}

namespace {

// Asks for one family and proves that it got it. QFont quietly substitutes another family when the
// wanted one is not registered, so the font must be resolved and compared before use.
QFont face(const QString& family, QFont::Weight weight) {
    QFont font;
    font.setFamilies({family});
    font.setWeight(weight);
    // No fallback: a glyph the face lacks must show up as missing, not as
    // another typeface.
    font.setStyleStrategy(QFont::NoFontMerging);
    // Kerned pairs after a non-joining letter read back from the PDF as a
    // space inside the word.
    font.setKerning(false);
    const QFontInfo resolved(font);
    // The comparison is exact, so the name in A4ThemeSource must be spelled as the font itself
    // reports it.
    if (resolved.family() != family)
        throw std::runtime_error("font not available: " + family.toStdString());
    return font;
}

}  // namespace

// Runs synchronously and returns a theme only when both faces and the logo were obtained; the
// first failure throws.
A4InvoicePdfTheme A4InvoicePdfTheme::loadNow(const A4ThemeSource& source) {
    A4InvoicePdfTheme theme;
    theme.regular = face(source.family, QFont::Normal);
    theme.bold = face(source.family, QFont::Bold);
    theme.logo = QImage(source.logoPath);
    if (theme.logo.isNull())
        throw std::runtime_error("logo not readable: " + source.logoPath.toStdString());
    return theme;
}

// Nothing is awaited here. A failure in loadNow is kept in the task and rethrown where the task is
// awaited. The source is taken by value so that it lives in the coroutine's frame.
QCoro::Task<A4InvoicePdfTheme> A4InvoicePdfTheme::load(A4ThemeSource source) {
    co_return loadNow(source);
}

pdf::PdfPage A4InvoicePdfTheme::page(pdf::BlockPtr content) {
    pdf::PdfPage page;
    // The last four numbers are margins of the page format. writePdf sets them to zero before
    // writing, so only page.margins below positions the content.
    page.page = {kA4Width,          kA4Height,         56.69291338582677,
                 56.69291338582677, 56.69291338582677, 56.69291338582677};
    page.margins =
        QMarginsF(kA4ContentMargin, kA4ContentMargin, kA4ContentMargin, kA4ContentMargin);
    page.content = std::move(content);
    // Lets the writer break the content over several pages; without it, content taller than the
    // page would be cut at the bottom margin.
    page.flow = true;
    return page;
}

QCoro::Task<QByteArray> A4InvoicePdfTheme::buildDocument(pdf::BlockPtr content) {
    co_return pdf::writePdf({page(std::move(content))});
}

// Without a colour the text is drawn in the primary colour. Without a weight the font keeps its
// own, so passing the bold face is enough for bold text; style.bold only forces the weight when
// Bold or heavier is asked for.
pdf::TextStyle A4InvoicePdfTheme::textStyle(const QFont& font, double size,
                                            std::optional<QColor> color,
                                            std::optional<QFont::Weight> fontWeight) const {
    pdf::TextStyle style;
    style.font = font;
    style.size = size;
    style.color = color.value_or(a4PrimaryColor());
    style.bold = fontWeight && *fontWeight >= QFont::Bold;
    return style;
}

// A null child gives a box of padding and border only. Layout reserves borderWidth on all four
// sides even when no border colour is set, so pass 0 together with an empty border.
pdf::BlockPtr pdfBox(pdf::BlockPtr child, std::optional<QColor> fill, std::optional<QColor> border,
                     double borderWidth, double radius, QMarginsF padding,
                     std::optional<double> width) {
    auto b = std::make_shared<pdf::Block>();
    b->kind = pdf::Block::Kind::box;
    if (child) b->children = {{std::move(child), 0}};
    b->fill = std::move(fill);
    b->borderColor = std::move(border);
    b->borderWidth = borderWidth;
    b->radius = radius;
    b->padding = padding;
    b->fixedWidth = width;
    return b;
}

// Stacks the shop's lines at the right and puts the logo at the left, because a row places its
// first child rightmost. Optional fields that are absent or only whitespace are left out together
// with the gap above them, so no empty space remains; a blank name falls back to a fixed one.
pdf::BlockPtr A4InvoicePdfTheme::shopHeader(const BranchModel& branch) const {
    using namespace pdf;
    const auto trimmed = [](const std::optional<QString>& v) {
        return v ? v->trimmed() : QString();
    };
    const QString name = branch.name.trimmed();
    QList<BlockPtr> lines{
        text(name.isEmpty() ? QStringLiteral("توفان") : name, textStyle(bold, 20), Qt::AlignRight)};
    if (const QString address = trimmed(branch.address); !address.isEmpty())
        lines << gap(4) << text(address, textStyle(regular, 10, a4GreyColor()), Qt::AlignRight);
    if (const QString phone = trimmed(branch.phone); !phone.isEmpty())
        lines << gap(2) << text(phone, textStyle(regular, 10, a4GreyColor()), Qt::AlignRight);
    if (const QString number = trimmed(branch.commercialNumber); !number.isEmpty())
        lines << gap(8)
              << text(QStringLiteral("السجل التجاري: ") + number, textStyle(regular, 9.5),
                      Qt::AlignRight);
    if (const QString number = trimmed(branch.taxNumber); !number.isEmpty())
        lines << gap(2)
              << text(QStringLiteral("الرقم الضريبي: ") + number, textStyle(regular, 9.5),
                      Qt::AlignRight);
    // The text column has the only flex share and takes what the 16 pt gap and the 72 pt logo
    // leave: at 531 pt, 443 pt.
    return row({{column(lines), 1}, {gap(16), 0}, {image(logo, 72, 72), 0}}, Qt::AlignTop);
}

// Both texts keep their natural width and the leftover goes between them, which puts the title at
// the right edge and the code at the left.
pdf::BlockPtr A4InvoicePdfTheme::titleBar(const QString& title, const QString& code) const {
    using namespace pdf;
    const BlockPtr ends = row({{text(title, textStyle(bold, 16, Qt::white)), 0},
                               {text(code, textStyle(regular, 11, Qt::white)), 0}},
                              Qt::AlignVCenter, true);
    return pdfBox(ends, a4PrimaryColor(), std::nullopt, 0, 8, QMarginsF(16, 10, 16, 10));
}

pdf::BlockPtr A4InvoicePdfTheme::infoCard(const QString& title,
                                          const QList<pdf::BlockPtr>& children) const {
    using namespace pdf;
    QList<BlockPtr> content{text(title, textStyle(bold, 12), Qt::AlignRight), gap(10)};
    content += children;
    // Padding and border take 15 pt on each side, so a card 531 pt wide leaves 501 pt for its
    // children.
    return pdfBox(column(content), a4LightBg(), a4BorderColor(), 1, 10, QMarginsF(14, 14, 14, 14));
}

// The label stands at the right and the value at the left edge. After the 8 pt gap they share the
// width 2 to 3: a row of 208 pt gives 80 pt to the label and 120 pt to the value, and longer text
// wraps.
pdf::BlockPtr A4InvoicePdfTheme::labelValue(const QString& label, const QString& value,
                                            bool highlight) const {
    using namespace pdf;
    const TextStyle labelStyle = highlight ? textStyle(bold, 12, std::nullopt, QFont::Bold)
                                           : textStyle(regular, 11, a4GreyColor());
    const TextStyle valueStyle =
        highlight ? textStyle(bold, 13, std::nullopt, QFont::Bold) : textStyle(regular, 11);
    const BlockPtr line = row({{text(label, labelStyle, Qt::AlignRight), 2},
                               {gap(8), 0},
                               {text(value, valueStyle, Qt::AlignLeft), 3}},
                              Qt::AlignTop);
    // The gap is part of the row, so callers can stack rows without separators; the last row
    // carries it too.
    return column(QList<BlockPtr>{line, gap(6)});
}

pdf::BlockPtr A4InvoicePdfTheme::sectionTitle(const QString& value) const {
    return pdf::text(value, textStyle(bold, 12), Qt::AlignRight);
}

// The cell has no fill or border of its own: the row fill and the grid come from the table. The
// side padding of 8 pt leaves 44 pt for text in a 60 pt column.
pdf::BlockPtr A4InvoicePdfTheme::tableCell(const QString& value, Qt::Alignment align,
                                           bool header) const {
    const pdf::TextStyle style =
        header ? textStyle(bold, 10, Qt::white, QFont::Bold) : textStyle(regular, 9.5);
    return pdfBox(pdf::text(value, style, align), std::nullopt, std::nullopt, 0, 0,
                  QMarginsF(8, 10, 8, 10));
}

// Turns the caller's field order round, because table columns are laid out from the left, unlike
// the children of a row. A row of "Tea", "2", "5.00", "10.00" becomes the cells 10.00, 5.00, 2,
// Tea.
pdf::BlockPtr A4InvoicePdfTheme::itemsTable(const QList<QStringList>& rows) const {
    auto table = std::make_shared<pdf::Block>();
    table->kind = pdf::Block::Kind::table;
    // Left to right: total, price, quantity, item; the item column is at the
    // right of the right-to-left page.
    table->columnFlex = {1.5, 1.5, 1.2, 4};
    table->gridColor = a4BorderColor();
    table->gridWidth = 1;
    pdf::TableRow header;
    // Marks the row that is painted again at the top of each page the table continues on.
    header.header = true;
    header.fill = a4PrimaryColor();
    for (const char* title : {"الإجمالي", "السعر", "الكمية", "الصنف"})
        header.cells.append(tableCell(QString::fromUtf8(title), Qt::AlignHCenter, true));
    table->rows.append(header);
    for (const QStringList& r : rows) {
        pdf::TableRow body;
        body.fill = Qt::white;
        // value() gives an empty string for a missing index, so a short row prints blank cells
        // instead of failing.
        body.cells = {tableCell(r.value(3)), tableCell(r.value(2)), tableCell(r.value(1)),
                      tableCell(r.value(0), Qt::AlignRight)};
        table->rows.append(body);
    }
    return table;
}

pdf::BlockPtr A4InvoicePdfTheme::summaryFrame(const QList<SummaryRow>& rows,
                                              std::optional<double> width) const {
    QList<pdf::BlockPtr> lines;
    for (const SummaryRow& r : rows) lines.append(labelValue(r.label, r.value, r.highlight));
    return pdfBox(pdf::column(lines), std::nullopt, a4AccentColor(), 1.5, 10,
                  QMarginsF(14, 14, 14, 14), width);
}

// Does not test for blank notes: called directly with them, it still returns a titled card.
// summaryBox makes that test first.
pdf::BlockPtr A4InvoicePdfTheme::notesCard(const QString& notes) const {
    return infoCard(QStringLiteral("ملاحظات"),
                    {pdf::text(notes.trimmed(), textStyle(regular, 10), Qt::AlignRight)});
}

// The notes, when there are any, stand above the totals with a 20 pt gap; blank notes add neither
// the card nor the gap.
pdf::BlockPtr A4InvoicePdfTheme::summaryBox(const QList<SummaryRow>& rows,
                                            const QString& notes) const {
    QList<pdf::BlockPtr> parts;
    if (!notes.trimmed().isEmpty()) parts << notesCard(notes) << pdf::gap(20);
    parts << summaryFrame(rows);
    return pdf::column(parts);
}
