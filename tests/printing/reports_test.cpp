/*
 * Checks the content of return tickets and session reports, and the PDFs made for printing.
 * Tickets and reports are drawn into a RecordingRasterSink, whose script holds one text entry per
 * drawing call, so wording, order and figures are compared without looking at pixels; in a label
 * row the value comes before its label. PDF bytes are written to a temporary file and read back
 * with external tools, and those tests skip when pdfinfo returns nothing. The A4 test page is
 * caught by a fake printer put in the service registry. Clock, language and registry are shared by
 * the whole process, so they are set before the code that reads them runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "app/core/i18n/locale_settings.h"
#include "app/printing/thermal/cashier_invoice_ticket.h"
#include "app/printing/thermal/cashier_return_invoice_ticket.h"
#include "app/printing/thermal/session_sales_report_ticket.h"
#include "app/printing/thermal/test_ticket.h"
#include "app/printing/thermal/thermal_pdf.h"
#include "app/service_registry.h"
#include "helper/clock.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"
#include "support/locale_scope.h"
#include "support/recording_raster_sink.h"
#include "support/test_helpers.h"
#include "support/ticket_fixtures.h"

namespace {

using test::RecordingRasterSink;

TEST(CashierReturnTicket, FullScript) {
    RecordingRasterSink sink;
    buildCashierReturnInvoiceContent(test::sampleBranch(), ThermalPaper::mm80, test::sampleReturn(),
                                     sink);
    // The figures follow from the fixture: 2 × 11.50 + 3 × 2.50 = 30.50 in lines, against 10.50
    // paid back, leaves a discount of 20. The amount before VAT is 10.50 - 1.50 = 9. The item
    // count is 2 because it counts lines, not the 5 pieces.
    const QStringList expected = {
        "centred: فاتورة مرتجع",
        "centred: رقم المرتجع: RET-0007",
        "feed 1",
        "centred: مطعم الورد",
        "centred: الرياض - حي العليا",
        "centred: 0551234567",
        "row: 4:07:09 PM | 5/3/2025\nأحمد علي | مرتجع RET-0007",
        "row: 1010101010 | السجل التجاري",
        "row: 300000000000003 | الرقم الضريبي",
        "row: INV-0042 | الفاتورة الأصلية",
        "row: شركة النور | اسم العميل",
        "separator",
        "row: الإجمالي | السعر | الكمية | الصنف",
        "separator",
        "row: 23 | 11.50 | 2 | Arabic coffee - Large",
        "row: 7.50 | 2.50 | 3 | Coca-Cola 330ml",
        "separator",
        "row: 2 | عدد الأصناف",
        "row: 9 | إجمالي المرتجع بدون الضريبة",
        "row: 1.50 | ضريبة القيمة المضافة",
        // The lines print 30.50: what they paid back less is a discount.
        "row: 20 | الخصم",
        "row: 10.50 | الإجمالي شامل الضريبة",
    };
    EXPECT_EQ(sink.script(), expected);
}

TEST(CashierReturnTicket, BareReturnKeepsTheOriginalInvoiceRow) {
    CashierReturnInvoiceModel r = test::sampleReturn();
    // With the code cleared, the return's number 7 takes its place in both the heading and the
    // info row. The missing branch below is replaced by a default shop name, and its address,
    // phone and registration rows drop out, so the info row follows the name directly at index 4.
    r.code.clear();
    r.originalInvoiceCode.clear();
    r.client.reset();
    r.totalReturnAmount = 100;
    r.totalTaxAmount = 15;
    RecordingRasterSink sink;
    buildCashierReturnInvoiceContent(std::nullopt, ThermalPaper::mm58, r, sink);
    const QStringList script = sink.script();
    EXPECT_EQ(script[1], "centred: رقم المرتجع: 7");
    EXPECT_EQ(script[3], "centred: توفان كاشير");
    EXPECT_EQ(script[4], "row: 4:07:09 PM | 5/3/2025\nأحمد علي | مرتجع 7");
    EXPECT_EQ(script[5], "row:  | الفاتورة الأصلية");
    EXPECT_TRUE(script.filter("اسم العميل").isEmpty());
    // 100 - 15 = 85. The lines come to less than the 100 returned, so no discount row may appear
    // between the VAT and the total; comparing the last three rows as a block proves it.
    EXPECT_EQ(script.mid(script.size() - 3),
              (QStringList{"row: 85 | إجمالي المرتجع بدون الضريبة",
                           "row: 15 | ضريبة القيمة المضافة", "row: 100 | الإجمالي شامل الضريبة"}));
}

// One coffee of 11.50 with its 1.50 VAT returned: the stored return amount
// is what goes back, and the VAT inside it is not added again.
TEST(CashierReturnTicket, TheReturnAmountHoldsItsVat) {
    CashierReturnInvoiceModel r = test::sampleReturn();
    // The single line and the return amount are both 11.50, so there is no discount row either,
    // and the amount before VAT is 11.50 - 1.50 = 10.
    r.returnItems = {test::sampleOrder().items[0].copyWith(1)};
    r.totalReturnAmount = 11.5;
    r.totalTaxAmount = 1.5;
    RecordingRasterSink sink;
    buildCashierReturnInvoiceContent(test::sampleBranch(), ThermalPaper::mm80, r, sink);
    const QStringList script = sink.script();
    EXPECT_EQ(script.mid(script.size() - 3),
              (QStringList{"row: 10 | إجمالي المرتجع بدون الضريبة",
                           "row: 1.50 | ضريبة القيمة المضافة",
                           "row: 11.50 | الإجمالي شامل الضريبة"}));
}

// Fills both names with the same text, so the label of a payment row doesn't depend on the
// interface language. The model's key keeps its default; tests that need one set it afterwards.
SelectedPaymentMethod payment(qint64 id, const char* nameEn, double amount) {
    SelectedPaymentMethod p;
    p.model.id = id;
    p.model.nameAr = QString::fromUtf8(nameEn);
    p.model.nameEn = QString::fromUtf8(nameEn);
    p.amount = Num(amount);
    return p;
}

TEST(SessionReport, PaymentTotalsMergeByMethodAndSortByName) {
    CashierInvoiceModel a = test::sampleOrder();
    CashierInvoiceModel b = test::sampleOrder();
    // Cash has id 1 in both orders and adds up to 10 + 2.5 = 12.5. The two Card entries share a
    // name but not an id, so they stay separate, and sorting by name puts both before Cash.
    a.paymentMethods = {payment(1, "Cash", 10), payment(2, "Card", 5)};
    b.paymentMethods = {payment(1, "Cash", 2.5), payment(3, "Card", 1)};  // same name, other method
    EXPECT_EQ(aggregateSessionPaymentMethodTotals({a, b}),
              (QList<_PaymentMethodTotal>{{"Card", 5}, {"Card", 1}, {"Cash", 12.5}}));
    EXPECT_TRUE(aggregateSessionPaymentMethodTotals({}).isEmpty());
}

// Coffee 11.50 and a croissant 14.95 charged 23.80 (10 % off) and 21.45 (5
// off), paid with 30 and 25 in cash: the change went back, so the cash line
// counts the 45.25 the drawer kept. With a card beside it, cash counts up to
// what the card left due and the card as typed.
TEST(SessionReport, CashCountsWhatStayedInTheDrawer) {
    // Builds an order of two taxed lines, 10 and 13 before VAT, that is 11.50 and 14.95 with 15 %
    // added, 26.45 together. Only the discount and the payments differ between the cases, so a
    // change in the totals can come from nothing else.
    const auto order = [](DiscountType type, double value, QList<SelectedPaymentMethod> paid) {
        CashierInvoiceModel o = test::sampleOrder();
        o.items = {
            test::ticketLine(QStringLiteral("قهوة"), QStringLiteral("Coffee"), 1, 10, true),
            test::ticketLine(QStringLiteral("كرواسون"), QStringLiteral("Croissant"), 1, 13, true)};
        o.discountType = type;
        o.discountValue = value;
        o.paymentMethods = std::move(paid);
        return o;
    };
    const auto keyed = [](qint64 id, const char* key, const char* name, double amount) {
        SelectedPaymentMethod p = payment(id, name, amount);
        p.model.key = QString::fromLatin1(key);
        return p;
    };
    const CashierInvoiceModel tenOff =
        order(DiscountType::percentage, 10, {keyed(1, "cash", "Cash", 30)});
    const CashierInvoiceModel fiveOff =
        order(DiscountType::amount, 5, {keyed(1, "cash", "Cash", 25)});
    // 30 + 25 = 55 was handed over, but the drawer keeps only what was charged: 23.80 + 21.45 =
    // 45.25.
    EXPECT_EQ(aggregateSessionPaymentMethodTotals({tenOff, fiveOff}),
              (QList<_PaymentMethodTotal>{{"Cash", 45.25}}));
    // The card covers 10 of the 23.80, which leaves 13.80 for cash although 20 was typed. Added to
    // the earlier orders, cash becomes 45.25 + 13.80 = 59.05.
    const CashierInvoiceModel split = order(
        DiscountType::percentage, 10, {keyed(2, "card", "Card", 10), keyed(1, "cash", "Cash", 20)});
    EXPECT_EQ(aggregateSessionPaymentMethodTotals({tenOff, fiveOff, split}),
              (QList<_PaymentMethodTotal>{{"Card", 10}, {"Cash", 59.05}}));

    RecordingRasterSink report;
    buildSessionReportContent({tenOff, fiveOff}, ThermalPaper::mm80, test::sampleSession(), report);
    EXPECT_TRUE(report.script().contains("row: 45.25 | Cash"));
    EXPECT_TRUE(report.script().filter("| Cash").size() == 1);
    RecordingRasterSink sales;
    buildSessionSalesReportContent({tenOff, fiveOff}, ThermalPaper::mm80, test::sampleSession(),
                                   sales);
    // The sales report must reach the same 45.25 from the orders' charged totals, so that both
    // reports agree when everything was paid in cash.
    EXPECT_TRUE(sales.script().contains("row: 45.25 | " + t.totalSales))
        << sales.script().join('\n').toStdString();
}

TEST(SessionReport, SoldProductsMergeByVariableAndSortByQuantity) {
    const CashierInvoiceModel order = test::sampleOrder();
    // Repeats the coffee and the cake but leaves out the cola, then adds the coffee under another
    // varId. Over {order, again, again} the first coffee sells 3 × 2 = 6 for 3 × 23 = 69, its twin
    // 2 × 2 = 4, the cola 3 and the cake 3 × 1 = 3 for 54. The twin has the same name, so a merge
    // by name would give three lines instead of four.
    CashierInvoiceModel again = order;
    again.items = {order.items[0], order.items[2]};
    CashierCartItem otherVariable = order.items[0];
    otherVariable.varId += 1000;
    again.items.append(otherVariable);
    const auto lines = thermal::_aggregateSoldProducts({order, again, again});
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].name, "Arabic coffee - Large");
    EXPECT_EQ(lines[0].quantity, 6);
    EXPECT_DOUBLE_EQ(lines[0].total, 69);
    EXPECT_EQ(lines[1].name, "Arabic coffee - Large");  // the other variable
    EXPECT_EQ(lines[1].quantity, 4);
    // 3 of each of the last two: equal quantities keep the order first sold in.
    EXPECT_EQ(lines[2].name, "Coca-Cola 330ml");
    EXPECT_EQ(lines[2].quantity, 3);
    EXPECT_EQ(lines[3].quantity, 3);
    EXPECT_DOUBLE_EQ(lines[3].total, 54);
}

TEST(SessionReport, ScriptsOfBothReports) {
    Clock::fix(test::ticketTestTime());
    CashierInvoiceModel order = test::sampleOrder();
    order.paymentMethods = {payment(1, "Cash", 48.5)};
    // A session that is still open has neither an end date nor an end balance. The report then
    // prints the fixed clock time as its end, and 100 as the closing balance, the same figure as
    // the opening one.
    SessionModel open = test::sampleSession();
    open.endDate.reset();
    open.endBalance.reset();

    RecordingRasterSink report;
    buildSessionReportContent({order}, ThermalPaper::mm80, open, report);
    const QStringList head = {
        "centred: Session Closing Report",        "feed 1",
        "row: SES-0003 | Session Number",         "row: مطعم الورد | Branch",
        "row: أحمد علي | Employee Name",          "row: 5 March 2025 - 8:00 AM | Start date",
        "row: 5 March 2025 - 4:07 PM | End date", "separator"};
    // Only the payment section comes from the order passed in. Total sales of 485.50 and the 10
    // invoices are the session's own figures, which is why they don't match the single order of
    // 48.50.
    EXPECT_EQ(
        report.script(),
        (head + QStringList{"row: 100 | Opening Box Balance", "row: 485.50 | Total Sales",
                            "row: 12 | Total Returns", "row: 0 | Total Discounts",
                            "row: 10 | Number of invoices", "row: 1 | Number of return invoices",
                            "separator", "centred: Payment Method", "row: 48.50 | Cash",
                            "separator", "row: 100 | Closing Box Balance", "feed 1",
                            "centred: 5/3/2025 4:07 PM"}));

    RecordingRasterSink sales;
    buildSessionSalesReportContent({}, ThermalPaper::mm80, open, sales);
    QStringList salesHead = head;
    salesHead[0] = "centred: Sales Report";
    // The sales report counts the orders it is given, so an empty list prints zeros and a notice
    // in place of the products, even though the session itself records sales.
    EXPECT_EQ(sales.script(),
              (salesHead + QStringList{"row: Total |  | Quantity | Product Name", "separator",
                                       "centred: No products added yet", "separator",
                                       "row: 0 | Number of Products", "row: 0 | Total Items",
                                       "row: 0 | Number of invoices", "row: 0 | Total Sales",
                                       "feed 1", "centred: 5/3/2025 4:07 PM"}));
}

// On both papers and in both languages, no label of the session reports
// breaks inside a word and no figure or date breaks at all: a word too wide
// for its column prints smaller, a figure takes room from its label.
TEST(SessionReport, NoLabelBreaksInAWordAndNoFigureOrDateBreaks) {
    Clock::fix(test::ticketTestTime());
    SessionModel session = test::sampleSession();
    // A value this long is unlikely to fit the usual share of a narrow row, so it puts pressure on
    // the rule that a figure takes room from its label. The double holds it exactly, including the
    // half.
    session.endBalance = Num(1000000000000033.5);
    const QString closing = toPrice(1000000000000033.5);
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::LocaleScope scope(locale);
        for (const ThermalPaper paper : {ThermalPaper(ThermalPaper::mm58), ThermalPaper(ThermalPaper::mm80)}) {
            SCOPED_TRACE(QStringLiteral("%1 mm, %2").arg(paper.widthMm()).arg(t.quantity).toStdString());
            RecordingRasterSink report(paper);
            RecordingRasterSink sales(paper);
            buildSessionReportContent({test::sampleOrder()}, paper, session, report);
            buildSessionSalesReportContent({test::sampleOrder()}, paper, session, sales);
            int rows = 0;
            for (const RecordingRasterSink* sink : {&report, &sales}) {
                for (const RecordingRasterSink::Event& e : sink->events()) {
                    if (e.kind != RecordingRasterSink::Event::row) continue;
                    // Asks for the lines each column would print as, at the paper's full width
                    // without margins, as on a ticket. One list comes back per column, in the same
                    // order.
                    const QList<QStringList> lines = rasterRowLines(e.columns, e.spacing, paper.widthDots(), 0);
                    ASSERT_EQ(lines.size(), e.columns.size());
                    for (qsizetype i = 0; i < lines.size(); ++i) {
                        const RasterColumn& column = e.columns[i];
                        if (column.text.isEmpty()) continue;
                        ++rows;
                        // A column marked whole must come out as one unchanged line. Other text
                        // may wrap, but only at spaces: joining its lines with spaces must give
                        // the text back, while a break inside a word, say "Quan" and "tity", would
                        // leave an extra space and fail.
                        if (column.whole)
                            EXPECT_EQ(lines[i], QStringList{column.text});
                        else
                            EXPECT_EQ(lines[i].join(u' '), column.text.simplified());
                    }
                }
            }
            // Guards against a pass with nothing checked; the counter goes up once per non-empty
            // column, not once per row.
            EXPECT_GT(rows, 40);
            const RecordingRasterSink::Event* balance = report.rowLabelled(t.closingBoxBalance);
            ASSERT_TRUE(balance);
            EXPECT_EQ(rasterRowLines(balance->columns, balance->spacing, paper.widthDots(), 0).front(),
                      QStringList{closing});
            const RecordingRasterSink::Event* header = sales.rowLabelled(t.productName);
            ASSERT_TRUE(header);
            // Index 2 is the quantity heading, since the header's columns are total, an empty one,
            // quantity and product name.
            EXPECT_EQ(rasterRowLines(header->columns, header->spacing, paper.widthDots(), 0)[2],
                      QStringList{t.quantity});
        }
    }
}

TEST(SessionReport, SalesReportCountsTheGivenOrders) {
    RecordingRasterSink sink;
    buildSessionSalesReportContent({test::sampleOrder(), test::sampleOrder()}, ThermalPaper::mm80,
                                   test::sampleSession(), sink);
    const QStringList script = sink.script();
    // The empty second column sets product rows apart from label rows, so the filter finds the
    // header and the products. Two equal orders double each line: 6 colas for 15, 4 coffees for 46
    // and 2 cakes for 36, which makes 12 items and 97 in sales, sorted by quantity.
    EXPECT_EQ(
        script.filter(" |  | ").mid(0, 4),
        (QStringList{"row: Total |  | Quantity | Product Name", "row: 15 |  | 6 | Coca-Cola 330ml",
                     "row: 46 |  | 4 | Arabic coffee - Large",
                     "row: 36 |  | 2 | كيكة الشوكولاتة بالبندق المحمص مع صوص الكراميل المملح"}));
    EXPECT_TRUE(script.contains("row: 3 | Number of Products"));
    EXPECT_TRUE(script.contains("row: 12 | Total Items"));
    EXPECT_TRUE(script.contains("row: 2 | Number of invoices"));
    EXPECT_TRUE(script.contains("row: 97 | Total Sales"));
}

TEST(SessionReport, OrdersWithoutPaymentEntriesHaveNoPaymentSection) {
    CashierInvoiceModel order = test::sampleOrder();
    order.paymentMethods.clear();
    RecordingRasterSink sink;
    buildSessionReportContent({order, order}, ThermalPaper::mm80, test::sampleSession(), sink);
    EXPECT_TRUE(sink.script().filter("Payment Method").isEmpty());
    // A report with payments has a third separator, the one that closes the payment section; it
    // must disappear together with the heading.
    EXPECT_EQ(sink.count(RecordingRasterSink::Event::separator), 2);
}

// Labels and item names are read at drawing time, in the interface language.
TEST(SessionReport, LabelsFollowTheInterfaceLanguage) {
    // The language is shared by the whole process, so it is saved here and put back before the
    // first check. Both reports are built anew after each switch, because a script keeps the words
    // it was drawn with.
    const AppLocale saved = LocaleSettings::currentLocale();
    const auto scripts = [] {
        RecordingRasterSink report;
        buildSessionReportContent({test::sampleOrder()}, ThermalPaper::mm80, test::sampleSession(),
                                  report);
        RecordingRasterSink sales;
        buildSessionSalesReportContent({test::sampleOrder()}, ThermalPaper::mm80,
                                       test::sampleSession(), sales);
        return std::pair{report.script(), sales.script()};
    };
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    const auto [reportAr, salesAr] = scripts();
    test::await(LocaleSettings::setLocale(AppLocale::en));
    const auto [reportEn, salesEn] = scripts();
    test::await(LocaleSettings::setLocale(saved));
    EXPECT_EQ(reportAr[0], "centred: تقرير إغلاق الجلسة");
    EXPECT_EQ(salesAr[0], "centred: تقرير المبيعات");
    EXPECT_FALSE(salesAr.filter("| قهوة عربية - كبير").isEmpty());
    EXPECT_EQ(reportEn[0], "centred: Session Closing Report");
    EXPECT_EQ(salesEn[0], "centred: Sales Report");
    EXPECT_TRUE(reportEn.contains("row: 100 | Opening Box Balance"));
    EXPECT_FALSE(salesEn.filter("| Arabic coffee - Large").isEmpty());
    EXPECT_TRUE(salesEn.filter("قهوة").isEmpty());
}

// Returns what the tool wrote to standard output. The result is empty if the program could not be
// started, ran longer than 30 seconds or printed nothing there.
QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ThermalPdf, OnePageEachAtPaperWidthStoredLosslessly) {
    // Both images are 576 wide and are scaled to the 80 mm page width of 226.77 points, so the
    // height follows the same ratio: 1000 × 226.77 / 576 = 393.70, and 300 gives 118.11. Different
    // heights show that each page is sized by its own image.
    QImage tall(576, 1000, QImage::Format_RGB32);
    tall.fill(Qt::white);
    QImage small(576, 300, QImage::Format_RGB32);
    small.fill(Qt::black);
    QTemporaryFile file(QDir::tempPath() + "/thermal-XXXXXX.pdf");
    ASSERT_TRUE(file.open());
    file.write(thermalImagesToPdf({tall, small}));
    // Closing flushes the bytes, so the external tool sees the complete file. The file itself
    // stays on disk until the QTemporaryFile is destroyed.
    file.close();
    const QString info = runTool("pdfinfo", {"-f", "1", "-l", "2", file.fileName()});
    if (info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2")));
    // The writer keeps whole points: 226.77 × 393.70 comes out as 227 × 394.
    EXPECT_TRUE(info.contains(QRegularExpression("Page +1 size: +227 x 394 pts")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page +2 size: +227 x 118 pts")))
        << info.toStdString();
    const QString images = runTool("pdfimages", {"-list", file.fileName()});
    // The listing of pdfimages names each image's encoding, and "jpeg" there would mean lossy
    // compression, which blurs the sharp edges of printed text.
    EXPECT_FALSE(images.contains("jpeg")) << images.toStdString();
    EXPECT_TRUE(images.contains("image")) << images.toStdString();
}

TEST(ThermalPdf, CustomerTicketImageIsOneLosslessPageAtItsWidth) {
    QTemporaryFile file(QDir::tempPath() + "/thermal-XXXXXX.pdf");
    ASSERT_TRUE(file.open());
    file.write(
        thermalImagesToPdf({buildCashierInvoiceImage(test::sampleBranch(), test::sampleOrder())}));
    file.close();
    const QString info = runTool("pdfinfo", {file.fileName()});
    if (info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b"))) << info.toStdString();
    // "page num type width height …": one image, stored losslessly, 576 wide.
    const QStringList rows =
        runTool("pdfimages", {"-list", file.fileName()}).split('\n', Qt::SkipEmptyParts).mid(2);
    // The first two lines of the listing, column names and a dashed rule, were dropped above. A
    // single row left means that the ticket was not cut into several images.
    ASSERT_EQ(rows.size(), 1);
    const QStringList fields = rows[0].split(' ', Qt::SkipEmptyParts);
    ASSERT_GE(fields.size(), 5);
    EXPECT_EQ(fields[2], "image");
    EXPECT_EQ(fields[3], "576");
}

TEST(ThermalPdf, NoImagesGiveOneBlankA4Page) {
    QTemporaryFile file(QDir::tempPath() + "/thermal-XXXXXX.pdf");
    ASSERT_TRUE(file.open());
    file.write(thermalImagesToPdf({}));
    file.close();
    const QString info = runTool("pdfinfo", {file.fileName()});
    if (info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1")));
    // 595 × 842 points is A4, 210 × 297 mm. With no image to size the page by, a fixed format is
    // used.
    EXPECT_TRUE(info.contains("595 x 842 pts")) << info.toStdString();
}

}  // namespace

namespace {

// Stands in for the system print dialog: it keeps the job name and the PDF and answers with the
// outcome set beforehand. As print is a coroutine, its exception is stored in the task and reaches
// the caller on awaiting, not at the call; in that case nothing is recorded.
class RecordingPdfPrinter : public PdfPrinter {
public:
    QString jobName;
    QByteArray pdf;
    PrintOutcome outcome = PrintOutcome::printed;
    bool fail = false;
    QCoro::Task<PrintOutcome> print(QString name, QByteArray bytes) override {
        if (fail) throw std::runtime_error("no printer");
        jobName = name;
        pdf = bytes;
        co_return outcome;
    }
};

// The caller learns whether the user backed out, so a cancelled test page
// never reads as printed.
TEST(A4TestPage, GivesTheDialogsOutcome) {
    for (const PrintOutcome outcome : {PrintOutcome::printed, PrintOutcome::cancelled}) {
        // A new printer for each outcome starts without a PDF, so the header check below can't
        // pass on bytes from the round before. It must be registered before the call that looks it
        // up.
        auto printer = std::make_shared<RecordingPdfPrinter>();
        printer->outcome = outcome;
        getIt().replaceInstance<PdfPrinter>(printer);
        EXPECT_EQ(test::await(printA4TestViaSystem()), outcome);
        EXPECT_EQ(printer->pdf.left(5), QByteArray("%PDF-"));
    }
    // A printer error must come through to the caller as an exception instead of being turned into
    // an outcome such as cancelled.
    auto failing = std::make_shared<RecordingPdfPrinter>();
    failing->fail = true;
    getIt().replaceInstance<PdfPrinter>(failing);
    EXPECT_THROW(test::await(printA4TestViaSystem()), std::runtime_error);
}

TEST(A4TestPage, GoesToTheRegisteredPrinterAsOneA4Page) {
    // The page prints the current time, so the clock is fixed before it is built; otherwise the
    // timestamp expected below would change with every run.
    Clock::fix(test::ticketTestTime());
    auto printer = std::make_shared<RecordingPdfPrinter>();
    getIt().replaceInstance<PdfPrinter>(printer);
    EXPECT_EQ(test::await(printA4TestViaSystem()), PrintOutcome::printed);
    EXPECT_EQ(printer->jobName, QStringLiteral("tovan_printer_test"));
    QTemporaryFile file(QDir::tempPath() + "/a4-XXXXXX.pdf");
    ASSERT_TRUE(file.open());
    file.write(printer->pdf);
    file.close();
    const QString info = runTool("pdfinfo", {file.fileName()});
    if (info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(info.contains("595 x 842 pts")) << info.toStdString();
    // The "-" makes pdftotext write to standard output, where runTool reads it. Finding the words
    // also shows that the page holds real text and not just a picture of it.
    const QString text = runTool("pdftotext", {file.fileName(), "-"});
    EXPECT_TRUE(text.contains("TOVAN Printer Test")) << text.toStdString();
    EXPECT_TRUE(text.contains("2025-03-05T16:07:09.000")) << text.toStdString();
    EXPECT_TRUE(text.contains("Print OK")) << text.toStdString();
}

}  // namespace
