/*
 * Checks the look of A4 invoices mainly by inspecting the block trees the theme returns, without
 * drawing a page: texts, sizes, colours, alignment and column widths. The tree helpers flatten
 * those trees into lists that can be compared. The last two tests go further, covering loads that
 * must fail and a finished PDF whose text, fonts and page size are read back.
 */
#include <gtest/gtest.h>

#include "app/printing/a4/a4_invoice_documents.h"
#include "invoice_pdf_support.h"
#include "tree_support.h"

namespace pdftest {

namespace {

// Each test gets a freshly loaded theme. A load that throws fails the test before its body runs.
class ThemeTest : public ::testing::Test {
protected:
    A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
};

TEST_F(ThemeTest, ContentSitsInsideTheThirtyTwoPointMargin) {
    const QRectF area = pdf::contentRect(A4InvoicePdfTheme::page(pdf::column(QList<BlockPtr>{})));
    EXPECT_DOUBLE_EQ(area.left(), 32);
    EXPECT_DOUBLE_EQ(area.top(), 32);
    // An A4 page is 595.28 by 841.89 points; taking 32 from both sides leaves 595.28 - 64 = 531.28
    // and 841.89 - 64 = 777.89.
    EXPECT_NEAR(area.width(), 531.28, 0.005);
    EXPECT_NEAR(area.height(), 777.89, 0.005);
}

TEST_F(ThemeTest, ShopHeaderFallsBackToTheProductNameAndAddsOnlyGivenLines) {
    BranchModel blank;
    // A name of spaces only counts as missing, so the product name takes its place.
    blank.name = QStringLiteral("   ");
    EXPECT_EQ(texts(theme.shopHeader(blank)), QStringList{QStringLiteral("توفان")});

    BranchModel named;
    named.name = QStringLiteral(" مطعم الورد ");
    // A blank phone adds no line, just as a missing one does, and the name above loses its outer
    // spaces.
    named.phone = QStringLiteral("  ");
    const BlockPtr header = theme.shopHeader(named);
    const QList<BlockPtr> parts = pdf::childrenOf(header);
    // The size is asserted first because the first and third parts are indexed below: the texts,
    // then the logo.
    ASSERT_EQ(parts.size(), 3);
    // The name alone: no gaps below it.
    EXPECT_EQ(pdf::childrenOf(parts[0]).size(), 1);
    EXPECT_EQ(texts(header), QStringList{QStringLiteral("مطعم الورد")});
    EXPECT_EQ(parts[2]->kind, Block::Kind::image);
    EXPECT_EQ(*parts[2]->fixedWidth, 72);

    const QStringList full = texts(theme.shopHeader(test::sampleBranch()));
    EXPECT_EQ(full.size(), 5);
    EXPECT_TRUE(full[3].startsWith(QStringLiteral("السجل التجاري: ")));
    EXPECT_TRUE(full[4].startsWith(QStringLiteral("الرقم الضريبي: ")));
}

// Highlighting enlarges and emboldens both texts but recolours only the label; the value has the
// same colour in both cases.
TEST_F(ThemeTest, LabelValueStyles) {
    struct Case {
        bool highlight;
        double labelSize, valueSize;
        bool bold;
        QColor labelColor;
    };
    for (const Case& c : {Case{true, 12, 13, true, a4PrimaryColor()},
                          Case{false, 11, 11, false, QColor(0xFF616161)}}) {
        // The texts point into the row: it must outlive them.
        const BlockPtr row = theme.labelValue("L", "V", c.highlight);
        const QList<const Block*> t = pdf::textsOf(row);
        ASSERT_EQ(t.size(), 2);
        EXPECT_EQ(t[0]->style.size, c.labelSize);
        EXPECT_EQ(t[1]->style.size, c.valueSize);
        EXPECT_EQ(t[0]->style.bold, c.bold);
        EXPECT_EQ(t[1]->style.bold, c.bold);
        EXPECT_EQ(t[0]->style.color, c.labelColor);
        EXPECT_EQ(t[1]->style.color, QColor(0xFF122E3E));
        // The mask drops the vertical alignment bits, leaving the horizontal side alone to
        // compare. The label sits at the right, where an Arabic line begins.
        EXPECT_EQ(t[0]->align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        EXPECT_EQ(t[1]->align & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
}

TEST_F(ThemeTest, ItemsTableKeepsItsHeaderAndPutsTheItemColumnAtTheRight) {
    // No items still gives a table, made of the header row alone.
    const BlockPtr empty = theme.itemsTable({});
    ASSERT_EQ(empty->rows.size(), 1);
    // Cells are stored from left to right, so the item column, read first in Arabic, comes last in
    // the list.
    EXPECT_EQ(tableTexts(*empty).first(), (QStringList{"الإجمالي", "السعر", "الكمية", "الصنف"}));
    EXPECT_EQ(empty->rows.first().fill, a4PrimaryColor());
    const QList<double> widths = pdf::columnWidths(*empty, 531.28);
    ASSERT_EQ(widths.size(), 4);
    // The widths stand in the proportion 1.5 : 1.5 : 1.2 : 4. One unit is 531.28 / 8.2 = 64.79, so
    // the item column gets about 259.2.
    EXPECT_NEAR(widths[0], 97.2, 0.05);
    EXPECT_NEAR(widths[1], 97.2, 0.05);
    EXPECT_NEAR(widths[2], 77.7, 0.05);
    EXPECT_NEAR(widths[3], 259.2, 0.05);

    // An item is given as name, quantity, price and total; its row holds them in reverse.
    const BlockPtr one = theme.itemsTable({{"قهوة", "2", "10", "23"}});
    EXPECT_EQ(tableTexts(*one)[1], (QStringList{"23", "10", "2", "قهوة"}));
    EXPECT_EQ(pdf::textsOf(one->rows[1].cells[3]).first()->align & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(one->rows[1].fill, QColor(Qt::white));
}

TEST_F(ThemeTest, SummaryBoxPutsTheNotesCardTwentyPointsAbove) {
    const QList<A4InvoicePdfTheme::SummaryRow> rows{{"الإجمالي", "10", true}};
    // Null notes and notes of mere white space both leave the totals box alone, with no card and
    // no gap.
    for (const QString& blank : {QString(), QStringLiteral("  \n ")}) {
        const QList<BlockPtr> parts = pdf::childrenOf(theme.summaryBox(rows, blank));
        ASSERT_EQ(parts.size(), 1);
        EXPECT_EQ(parts[0]->borderColor, a4AccentColor());
        EXPECT_EQ(parts[0]->borderWidth, 1.5);
    }
    const BlockPtr withNotes = theme.summaryBox(rows, QStringLiteral("  سلم صباحاً "));
    const QList<BlockPtr> parts = pdf::childrenOf(withNotes);
    // With notes the order is card, gap, box, and the notes text is trimmed.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(cardTitled(parts[0], QStringLiteral("ملاحظات")));
    EXPECT_EQ(texts(parts[0]).last(), QStringLiteral("سلم صباحاً"));
    EXPECT_EQ(parts[1]->kind, Block::Kind::gap);
    EXPECT_EQ(parts[1]->size, 20);
}

// Both the immediate and the awaited load must throw for a missing logo. The closing check shows
// that the failed attempts do not spoil a later default load.
TEST(ThemeLoad, AMissingLogoOrFaceFailsTheLoadAndTheBuild) {
    A4ThemeSource noLogo;
    noLogo.logoPath = QStringLiteral(":/png/no-such-logo.png");
    EXPECT_THROW(A4InvoicePdfTheme::loadNow(noLogo), std::runtime_error);
    EXPECT_THROW(test::await(A4InvoicePdfTheme::load(noLogo)), std::runtime_error);
    A4ThemeSource noFace;
    noFace.family = QStringLiteral("No Such Family 42");
    EXPECT_THROW(A4InvoicePdfTheme::loadNow(noFace), std::runtime_error);
    EXPECT_NO_THROW(A4InvoicePdfTheme::loadNow());
}

TEST(PdfBlocks, DocumentsWithTextWriteEmbeddedFontsThatReadBack) {
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    const QByteArray pdf = test::await(A4InvoicePdfTheme::buildDocument(
        pdf::column(QList<BlockPtr>{theme.titleBar(QStringLiteral("فاتورة مبيعات"), "SAL-1"),
                                    theme.sectionTitle(QStringLiteral("السجل التجاري: 1010"))})));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("فاتورة مبيعات"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SAL-1")));
    // Digits inside Arabic text read back too.
    EXPECT_TRUE(text.contains(QStringLiteral("1010"))) << text.toStdString();
    const QString fonts = runTool(QStringLiteral("pdffonts"), {"@"}, pdf);
    EXPECT_TRUE(fonts.contains(QStringLiteral("IBMPlexSansArabic-Regular")));
    EXPECT_TRUE(fonts.contains(QStringLiteral("IBMPlexSansArabic-Bold")));
    // The tool rounds 595.28 by 841.89 points to whole numbers.
    EXPECT_TRUE(pdfInfo(pdf).contains(QStringLiteral("595 x 842 pts (A4)")));
}

}  // namespace

}  // namespace pdftest
