/*
 * Tests the A4 documents for sales, purchases, their returns, quotations and expenses at two
 * levels. Most tests build a document's block tree from a sample model and read its titles, card
 * rows and table cells, which gives exact texts without rendering. The rest write the PDF and look
 * at page sizes and extracted text, where page breaks and repeated headers show. Expected texts
 * are Arabic, so the fixture switches the locale around each test.
 */
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"
#include "app/printing/a4/a4_invoice_documents.h"
#include "invoice_pdf_support.h"
#include "tree_support.h"

namespace pdftest {

namespace {

class DocumentsTest : public ::testing::Test {
protected:
    // The locale is set through a static call and outlives the test, so TearDown puts English back
    // for whichever test runs next.
    void SetUp() override { test::await(LocaleSettings::setLocale(AppLocale::ar)); }
    void TearDown() override { test::await(LocaleSettings::setLocale(AppLocale::en)); }
    A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
};

PurchaseItemDto purchaseLine(const QString& name, double quantity, double price) {
    PurchaseItemDto item;
    // Both languages get the same name, so the expected cell does not depend on the locale.
    item.product.nameAr = item.product.nameEn = name;
    item.variable.nameAr = item.variable.nameEn = QStringLiteral("علبة");
    item.quantity = Num(quantity);
    item.purchasePrice = Num(price);
    return item;
}

SalesReturnInvoicesModel sampleSalesReturn() {
    SalesReturnInvoicesModel r;
    r.id = 4;
    r.createdAt = test::ticketTestTime();
    r.originalInvoiceNumber = QStringLiteral("S-9");
    // Both quantities are 0 on purpose: the lines exist, but nothing was returned. The totals are
    // set separately and do not follow from the lines.
    r.returnItems = {salesLine("أرز", 0, 10), salesLine("شاي", 0, 5)};
    r.totalReturnAmount = Num(10.5);
    r.totalTaxAmount = Num(1.5);
    return r;
}

PurchaseReturnInvoicesModel samplePurchaseReturn() {
    PurchaseReturnInvoicesModel r;
    // Id and year matter here: with no credit note number set, the document makes one up from
    // them.
    r.id = 7;
    r.createdAt = QDateTime(QDate(2025, 2, 1), QTime(9, 0));
    r.originalInvoiceNumber = QStringLiteral("SUP-77");
    r.returnItems = {purchaseLine("سكر", 1.5, 4)};
    r.totalReturnAmount = Num(6.0);
    return r;
}

OffersInvoiceModel sampleQuotation() {
    OffersInvoiceModel q;
    q.id = 4;
    q.invoiceNumber = QStringLiteral("Q-4");
    q.branch = test::sampleBranch();
    q.releaseDate = test::ticketTestTime();
    q.expiryDate = test::ticketTestTime().addDays(14);
    // Payment method and delegate stay unset, so the test can compare the cards without and with
    // them.
    q.finalAmount = Num(30.5);
    return q;
}

ExpenseInvoiceModel sampleExpense() {
    ExpenseInvoiceModel e;
    e.code = QStringLiteral("EXP-5");
    e.expenseDate = test::ticketTestTime();
    // Blanks alone count as no payee and must print as a dash.
    e.payee = QStringLiteral("  ");
    ExpenseInvoiceItemDto power;
    power.name = QStringLiteral("فاتورة الكهرباء");
    power.expenseType.nameAr = QStringLiteral("خدمات");
    power.expenseType.nameEn = QStringLiteral("Utilities");
    power.quantity = 1;
    power.unitPrice = 450;
    e.items = {power};
    e.totalPrice = 450;
    return e;
}

QList<Pair> cardRows(const BlockPtr& root, const QString& title) {
    const Block* card = cardTitled(root, title);
    // A missing card fails here by name. An empty result without that failure therefore means that
    // the card is there but has no rows.
    EXPECT_TRUE(card) << title.toStdString();
    return labelValues(card);
}

TEST_F(DocumentsTest, SalesInvoiceCardsTableAndSummary) {
    SalesInvoiceModel invoice = sampleSalesInvoice(1);
    // A fractional quantity beside the sample's whole one, to show both forms of the amount format
    // in one table.
    invoice.items.append(salesLine("Rice", 1.5, 4));
    const BlockPtr doc = salesInvoiceA4Content(theme, invoice);
    EXPECT_TRUE(texts(doc).contains(QStringLiteral("فاتورة مبيعات")));
    EXPECT_TRUE(texts(doc).contains(QStringLiteral("SAL-2025-012")));
    EXPECT_EQ(cardRows(doc, QStringLiteral("بيانات الفاتورة")),
              (QList<Pair>{{"تاريخ الإصدار", "5/3/2025 - 4:07 PM"},
                           {"تاريخ الاستحقاق", "4/4/2025"},
                           {"نوع الفاتورة", "فاتورة ضريبية مبسطة للأفراد"}}));
    EXPECT_EQ(cardRows(doc, QStringLiteral("بيانات العميل والدفع")),
              (QList<Pair>{{"العميل", "—"}, {"طريقة الدفع", "نقدي"}}));
    const Block* table = firstOfKind(doc, Block::Kind::table);
    ASSERT_TRUE(table);
    // Quantities through the amount format: 2 and 1.50.
    EXPECT_EQ(tableTexts(*table).mid(1),
              (QList<QStringList>{{"23", "10", "2", "صنف 1 - كبير"},
                                  {"6.90", "4", "1.50", "Rice - كبير"}}));
    // Blank notes: the 220 pt box alone.
    const BlockPtr summary = pdf::childrenOf(doc).last();
    ASSERT_EQ(summary->kind, Block::Kind::row);
    ASSERT_EQ(summary->children.size(), 1);
    EXPECT_EQ(*summary->children[0].block->fixedWidth, 220);
    // Counts the lines, not the quantities, which would add up to 3.5.
    EXPECT_EQ(labelValues(summary.get()).first(), (Pair{"عدد الأصناف", "2"}));
}

TEST_F(DocumentsTest, SalesInvoiceNotesStandBesideTheSummaryBox) {
    SalesInvoiceModel invoice = sampleSalesInvoice();
    invoice.invoiceNotes = QStringLiteral(" يسلم صباحاً ");
    invoice.invoiceType = InvoiceType::company;
    const BlockPtr doc = salesInvoiceA4Content(theme, invoice);
    const BlockPtr summary = pdf::childrenOf(doc).last();
    // Three children from the left: the summary box, a 12 pt gap and the notes card, which takes
    // the remaining width through its flex of 1.
    ASSERT_EQ(summary->children.size(), 3);
    EXPECT_EQ(summary->children[1].block->size, 12);
    EXPECT_EQ(summary->children[2].flex, 1);
    EXPECT_TRUE(cardTitled(summary->children[2].block, QStringLiteral("ملاحظات")));
    EXPECT_TRUE(texts(doc).contains(QStringLiteral("فاتورة ضريبة الشركة")));
    // The card takes the rest of the content width: 531.28 - 220 - 12.
    const QByteArray pdf = pdf::writePdf({A4InvoicePdfTheme::page(doc)});
    // Looks for the notes in the written PDF as well, since the flexible width is not a fixed
    // number in the block tree.
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("يسلم صباحاً")));
}

TEST_F(DocumentsTest, SalesReturnWithNothingReturnedShowsTheHeaderAndZero) {
    const BlockPtr doc =
        salesReturnInvoiceA4Content(theme, std::nullopt, std::nullopt, sampleSalesReturn());
    EXPECT_EQ(texts(doc).first(), QStringLiteral("توفان"));
    // One row is the header alone: lines with quantity 0 are left out of the table, and the item
    // count below is 0 as well.
    EXPECT_EQ(firstOfKind(doc, Block::Kind::table)->rows.size(), 1);
    const QList<Pair> rows = labelValues(doc);
    EXPECT_TRUE(rows.contains(Pair{"عدد الأصناف", "0"}));
    // The stored 10.50 holds its 1.50 VAT already.
    EXPECT_TRUE(rows.contains(Pair{"إجمالي المرتجع بدون الضريبة", "9"}));
    // The amount before tax is 10.50 - 1.50 = 9.
    EXPECT_TRUE(rows.contains(Pair{"ضريبة القيمة المضافة", "1.50"}));
    EXPECT_TRUE(rows.contains(Pair{"الإجمالي شامل الضريبة", "10.50"}));
    const QString text = pdfText(
        test::await(buildSalesReturnInvoiceA4Pdf(std::nullopt, std::nullopt, sampleSalesReturn())));
    EXPECT_TRUE(text.contains(QStringLiteral("10.50"))) << text.toStdString();
    // Adding the tax on top of a total that already holds it would print 10.50 + 1.50 = 12, so
    // that number must not occur anywhere.
    EXPECT_FALSE(text.contains(QStringLiteral("12"))) << text.toStdString();
    EXPECT_TRUE(cardRows(doc, QStringLiteral("بيانات العميل")).isEmpty());
}

TEST_F(DocumentsTest, PurchaseReturnFallsBackToTheCreditNoteNumber) {
    const BlockPtr doc = purchaseReturnInvoiceA4Content(theme, std::nullopt, samplePurchaseReturn(),
                                                        QStringLiteral(" مورد "));
    // The year of the return and its id padded to three digits: 2025 and 7 give CN-2025-007.
    EXPECT_TRUE(texts(doc).contains(QStringLiteral("CN-2025-007")));
    EXPECT_EQ(cardRows(doc, QStringLiteral("بيانات المورد")), (QList<Pair>{{"المورد", "مورد"}}));
    EXPECT_EQ(tableTexts(*firstOfKind(doc, Block::Kind::table))[1],
              (QStringList{"6", "4", "1.50", "سكر - علبة"}));
}

TEST_F(DocumentsTest, QuotationRowsFollowPaymentMethodAndDelegate) {
    OffersInvoiceModel q = sampleQuotation();
    BlockPtr doc = offersInvoiceA4Content(theme, q);
    // Three rows while no payment method is set; the customer card likewise has no delegate row,
    // so the code follows the customer directly.
    EXPECT_EQ(cardRows(doc, QStringLiteral("بيانات العرض")).size(), 3);
    EXPECT_EQ(cardRows(doc, QStringLiteral("بيانات العميل")),
              (QList<Pair>{{"العميل", "—"}, {"الكود", "Q-4"}}));
    q.paymentMethod = PaymentMethodModel{};
    q.paymentMethod->nameAr = QStringLiteral("شبكة");
    q.delegate = DelegateModel{};
    q.delegate->name = QStringLiteral(" سالم ");
    // The tree is built anew after the model changed. The payment row is added at the end, while
    // the delegate goes in between customer and code, with its blanks trimmed.
    doc = offersInvoiceA4Content(theme, q);
    EXPECT_EQ(cardRows(doc, QStringLiteral("بيانات العرض")).last(), (Pair{"طريقة الدفع", "شبكة"}));
    EXPECT_EQ(cardRows(doc, QStringLiteral("بيانات العميل"))[1], (Pair{"المندوب", "سالم"}));
}

TEST_F(DocumentsTest, ExpenseWithoutBranchIsTheProductsOwnName) {
    const BlockPtr doc = expenseInvoiceA4Content(theme, sampleExpense());
    EXPECT_EQ(texts(doc).first(), QStringLiteral("توفان"));
    // Without a branch, both the page header and the branch card fall back to the same name.
    EXPECT_EQ(cardRows(doc, QStringLiteral("بيانات الفرع")), (QList<Pair>{{"الفرع", "توفان"}}));
    EXPECT_TRUE(cardRows(doc, QStringLiteral("بيانات الفاتورة")).contains(Pair{"الجهة", "—"}));
    // The expense type follows the name in brackets, in Arabic because of the fixture's locale.
    EXPECT_EQ(tableTexts(*firstOfKind(doc, Block::Kind::table))[1],
              (QStringList{"450", "450", "1", "فاتورة الكهرباء (خدمات)"}));
}

TEST_F(DocumentsTest, EveryTextOfEveryDocumentHasItsGlyphs) {
    PurchaseInvoiceModel purchase;
    purchase.branch = test::sampleBranch();
    purchase.creationDate = test::ticketTestTime();
    purchase.supplier.name = QStringLiteral("مؤسسة التوريد");
    purchase.items = {purchaseLine("سكر", 2, 4)};
    // The long dash and the marks on the letters are in the samples because a font may lack them
    // while it has the plain letters.
    purchase.invoiceNotes = QStringLiteral("ملاحظة — مهمة");
    SalesInvoiceModel sales = sampleSalesInvoice();
    sales.invoiceNotes = QStringLiteral("شكراً لكم");
    const QList<BlockPtr> docs{
        salesInvoiceA4Content(theme, sales),
        salesReturnInvoiceA4Content(theme, test::sampleBranch(), QStringLiteral("علي"),
                                    sampleSalesReturn()),
        purchaseInvoiceA4Content(theme, purchase),
        purchaseReturnInvoiceA4Content(theme, std::nullopt, samplePurchaseReturn(), std::nullopt),
        offersInvoiceA4Content(theme, sampleQuotation()),
        expenseInvoiceA4Content(theme, sampleExpense())};
    // An empty list means that the fonts cover every text. The document's first text is printed on
    // failure to tell which of the six it was.
    for (const BlockPtr& doc : docs)
        EXPECT_EQ(pdf::textsWithMissingGlyphs(doc), QStringList())
            << texts(doc).first().toStdString();
}

// A sales invoice of five lines still fits on its one page (with the face's
// line height a table row is about 35 pt tall).
TEST_F(DocumentsTest, TheBuildersWriteOneA4PageEach) {
    // The order matters below, where index 0 is read as the sales invoice. The purchase invoice is
    // a default model, so a document with nothing filled in must build too.
    const QList<QByteArray> pdfs{
        test::await(buildSalesInvoiceA4Pdf(sampleSalesInvoice(5))),
        test::await(buildSalesReturnInvoiceA4Pdf(std::nullopt, std::nullopt, sampleSalesReturn())),
        test::await(buildPurchaseInvoiceA4Pdf(PurchaseInvoiceModel{})),
        test::await(
            buildPurchaseReturnInvoiceA4Pdf(std::nullopt, samplePurchaseReturn(), std::nullopt)),
        test::await(buildOffersInvoiceA4Pdf(sampleQuotation())),
        test::await(buildExpenseInvoiceA4Pdf(sampleExpense()))};
    // pageSizes gives one entry per page, so comparing with a list of one checks the page count
    // and the size together.
    for (qsizetype i = 0; i < pdfs.size(); ++i)
        EXPECT_EQ(pageSizes(pdfs[i]), QStringList{"595 x 842 pts (A4)"}) << "document " << i;
    const QString sales = pdfText(pdfs[0]);
    for (const char* phrase :
         {"فاتورة مبيعات", "بيانات الفاتورة", "تفاصيل الأصناف", "—", "SAL-2025-012"})
        EXPECT_TRUE(sales.contains(QString::fromUtf8(phrase))) << phrase;
}

TEST_F(DocumentsTest, AHundredLinesGoOnOverFurtherA4PagesWithTheHeaderOnEach) {
    const QByteArray pdf = test::await(buildSalesInvoiceA4Pdf(sampleSalesInvoice(100)));
    const QStringList sizes = pageSizes(pdf);
    ASSERT_GT(sizes.size(), 1);
    for (const QString& size : sizes) EXPECT_EQ(size, QStringLiteral("595 x 842 pts (A4)"));
    QString all;
    for (int page = 1; page <= sizes.size(); ++page) {
        const QString text = pdfText(pdf, page);
        // The two column titles stand for the table header, which has to be repeated on each page
        // the table reaches.
        EXPECT_TRUE(text.contains(QStringLiteral("الصنف"))) << "page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("الإجمالي"))) << "page " << page;
        // This label belongs to the summary, which comes once, after the last line, and so on the
        // last page alone.
        EXPECT_EQ(text.count(QStringLiteral("المتبقي")), page == sizes.size() ? 1 : 0)
            << "page " << page;
        all += text;
    }
    // Every item name once (the header's "الصنف" aside), with its number.
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("(?<!ال)صنف"))), 100);
    QSet<QString> numbers;
    // Takes whole runs of digits, so 100 counts as one number and does not stand in for 1. The set
    // drops repeats from prices and quantities.
    for (auto it = QRegularExpression(QStringLiteral("\\d+")).globalMatch(all); it.hasNext();)
        numbers.insert(it.next().captured());
    for (int i = 1; i <= 100; ++i)
        EXPECT_TRUE(numbers.contains(QString::number(i))) << "line " << i;
}

// Notes and names are typed text of any length: a block taller than a page
// is cut at the page end rather than failing or running on.
TEST_F(DocumentsTest, TextTallerThanAPageStillBuilds) {
    SalesInvoiceModel invoice = sampleSalesInvoice(1);
    // A single run of 20000 letters without a space gives the layout no word break to wrap at; the
    // item name below does the same inside a table cell.
    invoice.invoiceNotes = QString(20000, QChar(0x0628)) + QStringLiteral(" نهاية");
    invoice.items.first().product.nameAr = QString(5000, QLatin1Char('W'));
    const QByteArray pdf = test::await(buildSalesInvoiceA4Pdf(invoice));
    const QStringList sizes = pageSizes(pdf);
    ASSERT_FALSE(sizes.isEmpty());
    for (const QString& size : sizes) EXPECT_EQ(size, QStringLiteral("595 x 842 pts (A4)"));
    // An upper bound, because cutting the tall blocks must keep the page count small instead of
    // spreading the text over ever more pages.
    EXPECT_LE(sizes.size(), 4);
}

}  // namespace

}  // namespace pdftest
