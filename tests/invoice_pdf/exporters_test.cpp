/*
 * Builds each kind of invoice PDF through its exporter and compares the result with fixed
 * expectations. File names are checked directly on models. Page formats come from the build
 * result, while page counts and sizes are read back from the bytes with pdfinfo. The last test
 * goes down to the pixels: it extracts the receipt's picture with pdfimages, draws the expected
 * label and value rows separately, and searches the picture for them. The asynchronous builds are
 * run to their end by test::await, so each test reads as straight-line code.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>

#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/thermal/back_office_tickets.h"
#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/thermal_raster_sink.h"
#include "invoice_pdf_support.h"

namespace pdftest {

namespace {

TEST(Exporters, FileNamesAreOneSafeComponent) {
    CashierInvoiceModel order;
    order.code = QStringLiteral("X-7-42");
    EXPECT_EQ(CashierInvoicePdfExporter::fileNameFor(order), QStringLiteral("invoice_X-7-42"));

    // A default model has an empty code, so the name is the bare prefix with its trailing
    // underscore.
    EXPECT_EQ(ExpenseInvoicePdfExporter::fileNameFor(ExpenseInvoiceModel{}),
              QStringLiteral("expense_"));

    // With no return code set, the name is made from the creation year and the id padded to three
    // digits: 2025 and 7 give CN-2025-007. A typed return code, set further down, takes the place
    // of that number.
    PurchaseReturnInvoicesModel credit;
    credit.id = 7;
    credit.createdAt = QDateTime(QDate(2025, 6, 1), QTime(10, 0));
    EXPECT_EQ(PurchaseReturnInvoicePdfExporter::fileNameFor(credit),
              QStringLiteral("purchase_return_CN-2025-007"));
    // Typed text: a slash would change the path.
    credit.returnCode = QStringLiteral("RET-A/B-1");
    EXPECT_EQ(PurchaseReturnInvoicePdfExporter::fileNameFor(credit),
              QStringLiteral("purchase_return_RET-A_B-1"));
    credit.returnCode = QStringLiteral("../../etc/passwd");
    const QString name = PurchaseReturnInvoicePdfExporter::fileNameFor(credit);
    // Just the missing slash and the kept prefix matter here; what becomes of the dots is left
    // open.
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_TRUE(name.startsWith(QStringLiteral("purchase_return_")));

    SessionModel session;
    session.id = 3;
    EXPECT_EQ(SessionReportsPdfExporter::fileNameFor(session), QStringLiteral("session_3"));

    // The sample's invoice number is S-120, yet the expected name holds its id, 12, padded to 012.
    // The typed number plays no part in this name.
    EXPECT_EQ(SalesInvoicePdfExporter::fileNameFor(sampleSalesInvoice()),
              QStringLiteral("sales_SAL-2025-012"));
    OffersInvoiceModel quotation;
    // The colon and the question mark each turn into one underscore, so Q:4? becomes Q_4_.
    quotation.invoiceNumber = QStringLiteral("Q:4?");
    EXPECT_EQ(OffersInvoicePdfExporter::fileNameFor(quotation), QStringLiteral("quotation_Q_4_"));
}

TEST(Exporters, PaperFormats) {
    const SalesInvoiceModel invoice = sampleSalesInvoice();
    const SalesInvoicePdfBuildResult a4 =
        test::await(SalesInvoicePdfExporter::buildPdfWithFormat(invoice, true));
    // The fields are width, height and the four margins in points. A4 is 210 by 297 mm, and 210 *
    // 72 / 25.4 gives 595.28; the margins are 20 mm each.
    EXPECT_EQ(a4.format, (PageFormat{595.275590551181, 841.8897637795275, 56.69291338582677,
                                     56.69291338582677, 56.69291338582677, 56.69291338582677}));
    EXPECT_TRUE(pdfInfo(a4.bytes).contains(QStringLiteral("595 x 842 pts (A4)")));

    const SalesInvoicePdfBuildResult thermal =
        test::await(SalesInvoicePdfExporter::buildPdfWithFormat(invoice, false));
    // The ticket is drawn a second time to learn its pixel height. The page must keep the
    // picture's proportions at 80 mm, or 226.77 points, of width: a ticket 1152 pixels high would
    // need 1152 * 226.77 / 576 = 453.54 points.
    const QImage ticket = buildSalesInvoiceImage(invoice);
    ASSERT_EQ(ticket.width(), 576);
    EXPECT_EQ(thermal.format.width, 226.7716535433071);
    EXPECT_DOUBLE_EQ(thermal.format.height, ticket.height() * 226.7716535433071 / 576);
    EXPECT_EQ(thermal.format.marginTop + thermal.format.marginBottom + thermal.format.marginLeft +
                  thermal.format.marginRight,
              0);
    // The writer stamps the wall clock's second into the file: compare without it.
    const auto undated = [](QByteArray pdf) {
        // Latin-1 maps each byte to one character, so the binary streams in the PDF survive the
        // conversion and still count in the comparison.
        return QString::fromLatin1(pdf)
            .remove(QRegularExpression(QStringLiteral("/CreationDate \\(D:[^)]*\\)")))
            .remove(QRegularExpression(QStringLiteral("<xmp:\\w*Date>[^<]*</xmp:\\w*Date>")));
    };
    // Calling buildPdf without a format must give the thermal form, not A4.
    const QByteArray again = test::await(SalesInvoicePdfExporter::buildPdf(invoice));
    EXPECT_EQ(undated(again), undated(thermal.bytes));
    EXPECT_EQ(pdfPages(thermal.bytes), 1);
}

TEST(Exporters, EveryDocumentBuildsBothForms) {
    PurchaseInvoiceModel purchase;
    purchase.creationDate = test::ticketTestTime();
    ExpenseInvoiceModel expense;
    expense.expenseDate = test::ticketTestTime();
    SalesReturnInvoicesModel salesReturn;
    salesReturn.createdAt = test::ticketTestTime();
    OffersInvoiceModel quotation;
    quotation.releaseDate = quotation.expiryDate = test::ticketTestTime();
    // The exporters take different arguments, so each is wrapped in a function of the one flag
    // that matters here. The lambdas refer to the models above, which must outlive this list.
    const QList<std::function<InvoicePdfBuildResult(bool)>> builds{
        [&](bool a4) {
            return test::await(PurchaseInvoicePdfExporter::buildPdfWithFormat(purchase, a4));
        },
        [&](bool a4) {
            return test::await(ExpenseInvoicePdfExporter::buildPdfWithFormat(expense, a4));
        },
        [&](bool a4) {
            return test::await(SalesReturnInvoicePdfExporter::buildPdfWithFormat(
                std::nullopt, std::nullopt, salesReturn, a4));
        },
        [&](bool a4) {
            return test::await(PurchaseReturnInvoicePdfExporter::buildPdfWithFormat(
                std::nullopt, PurchaseReturnInvoicesModel{}, std::nullopt, a4));
        },
        [&](bool a4) {
            return test::await(OffersInvoicePdfExporter::buildPdfWithFormat(quotation, a4));
        },
    };
    for (qsizetype i = 0; i < builds.size(); ++i) {
        const InvoicePdfBuildResult a4 = builds[i](true);
        const InvoicePdfBuildResult thermal = builds[i](false);
        // The index printed on failure is the position in the list above, 0 being the purchase
        // invoice.
        EXPECT_EQ(a4.format, a4PageFormat()) << i;
        EXPECT_EQ(thermal.format.width, kThermalPdfWidth) << i;
        // Comparing with a one-element list also proves that there is exactly one page.
        EXPECT_EQ(pageSizes(a4.bytes), QStringList{"595 x 842 pts (A4)"}) << i;
        // Thermal height depends on the content, so just the width is compared: 226.77 points is
        // reported as 227. If no page size was found, value(0) gives an empty string and the check
        // fails without indexing out of range.
        EXPECT_TRUE(pageSizes(thermal.bytes).value(0).startsWith(QStringLiteral("227 x "))) << i;
    }
    EXPECT_EQ(pdfPages(test::await(
                  CashierInvoicePdfExporter::buildPdf(test::sampleBranch(), test::sampleOrder()))),
              1);
    EXPECT_EQ(pdfPages(test::await(CashierReturnInvoicePdfExporter::buildPdf(
                  test::sampleBranch(), test::sampleReturn()))),
              1);
}

TEST(Exporters, SessionReportsPagesFollowTheFlags) {
    const QList<CashierInvoiceModel> orders{test::sampleOrder()};
    const SessionModel session = test::sampleSession();
    const QByteArray both = test::await(SessionReportsPdfExporter::buildPdf(orders, session));
    // This must stop the test on failure, because both pages are indexed below.
    ASSERT_EQ(pdfPages(both), 2);
    const QByteArray salesOnly =
        test::await(SessionReportsPdfExporter::buildPdf(orders, session, false, true));
    ASSERT_EQ(pdfPages(salesOnly), 1);
    const QByteArray reportOnly =
        test::await(SessionReportsPdfExporter::buildPdf(orders, session, true, false));
    // In order: the session report first, then the sales report.
    const auto heightOf = [](const QString& size) { return size.section(QLatin1Char(' '), 2, 2); };
    // A size reads like "595 x 842 pts (A4)", so the section with index 2 is the height, here 842.
    // The single-report PDFs supply the heights expected at each position.
    EXPECT_EQ(heightOf(pageSizes(both)[0]), heightOf(pageSizes(reportOnly)[0]));
    EXPECT_EQ(heightOf(pageSizes(both)[1]), heightOf(pageSizes(salesOnly)[0]));
    const QByteArray none =
        test::await(SessionReportsPdfExporter::buildPdf(orders, session, false, false));
    // With both reports switched off the result is still a readable PDF of one A4 page, not empty
    // bytes.
    EXPECT_EQ(pageSizes(none), QStringList{"595 x 842 pts (A4)"});
}

// The picture a PDF page holds, as pdfimages takes it out (stored losslessly).
QImage pdfPicture(const QByteArray& pdf) {
    // The directory is deleted on return, so the image has to be loaded fully before then.
    QTemporaryDir dir;
    const QString path = pdftest::writePdf(dir, pdf);
    QProcess tool;
    // pdfimages adds a running number to the given prefix, so the first picture lands in
    // img-000.png. Further pictures would be ignored.
    tool.start(QStringLiteral("pdfimages"), {"-png", path, dir.filePath(QStringLiteral("img"))});
    EXPECT_TRUE(tool.waitForFinished(60000));
    return QImage(dir.filePath(QStringLiteral("img-000.png")))
        .convertToFormat(QImage::Format_Grayscale8);
}

// Whether the picture holds, somewhere down its full width, this row exactly.
bool holdsRow(const QImage& picture, const QImage& rowImage) {
    // Both images are brought to one byte per pixel, which lets whole lines be compared as memory.
    const QImage row = rowImage.convertToFormat(QImage::Format_Grayscale8);
    // The comparison starts at the left edge and spans the full width, so images of different
    // widths can't match.
    if (row.width() != picture.width() || row.height() > picture.height()) return false;
    const auto same = [&](int y, int r) {
        // Just the pixel bytes are compared; Qt pads scan lines to four bytes, and that padding
        // must not decide the result.
        return std::memcmp(picture.constScanLine(y + r), row.constScanLine(r), row.width()) == 0;
    };
    // Each possible top line is tried, giving up at the first differing line. A row 30 lines high
    // in a picture of 100 is tried at tops 0 to 70.
    for (int y = 0; y + row.height() <= picture.height(); ++y) {
        int r = 0;
        while (r < row.height() && same(y, r)) ++r;
        if (r == row.height()) return true;
    }
    return false;
}

QImage capturedLabelRow(const QString& label, const QString& value, const RasterTextStyle& style) {
    // The expected row is drawn by the raster code itself and caught in memory. If nothing was
    // captured, value(0) gives a null image.
    CaptureRasterSink sink;
    labelValueRasterRow(sink, label, value, style);
    return sink.images().value(0);
}

// The receipt's PDF of an order with 10 % off coffee 11.50 and a croissant
// 14.95 states the VAT the amount charged holds, as the ticket does.
TEST(Exporters, DiscountedReceiptPdfStatesTheTaxOfTheAmountCharged) {
    // The picture can't be examined without this tool, so the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "pdfimages is not installed";
    CashierInvoiceModel order = test::sampleOrder();
    order.items = {
        test::ticketLine(QStringLiteral("قهوة"), QStringLiteral("Coffee"), 1, 10, true),
        test::ticketLine(QStringLiteral("كرواسون"), QStringLiteral("Croissant"), 1, 13, true)};
    // With VAT the lines make 11.50 + 14.95 = 26.45. Ten percent is 2.645, rounded to 2.65, which
    // leaves 23.80 to pay. Of that, 23.80 / 1.15 = 20.70 is the amount without tax and 3.10 is the
    // tax.
    order.discountType = DiscountType::percentage;
    order.discountValue = 10;
    const QImage picture =
        pdfPicture(test::await(CashierInvoicePdfExporter::buildPdf(test::sampleBranch(), order)));
    // The picture must keep the raster's own width, since any scaling would spoil the exact pixel
    // match.
    ASSERT_EQ(picture.width(), 576);
    const QString withoutTax = QStringLiteral("الإجمالي بدون الضريبة");
    const QString vat = QStringLiteral("ضريبة القيمة المضافة");
    // The style must be the one the receipt uses for that row: body for the parts, emphasis for
    // the total. Another font size or weight would draw different pixels.
    EXPECT_TRUE(holdsRow(picture, capturedLabelRow(withoutTax, "20.70", ticketBodyStyle)));
    EXPECT_TRUE(holdsRow(picture, capturedLabelRow(vat, "3.10", ticketBodyStyle)));
    EXPECT_TRUE(
        holdsRow(picture, capturedLabelRow(QStringLiteral("الخصم"), "2.65", ticketBodyStyle)));
    EXPECT_TRUE(holdsRow(
        picture, capturedLabelRow(QStringLiteral("الإجمالي"), "23.80", ticketEmphasisStyle)));
    // Nor the total of the unrounded discount.
    EXPECT_FALSE(holdsRow(
        picture, capturedLabelRow(QStringLiteral("الإجمالي"), "23.81", ticketEmphasisStyle)));
    // The lines' figures before the discount are not there.
    EXPECT_FALSE(holdsRow(picture, capturedLabelRow(withoutTax, "23", ticketBodyStyle)));
    // Before the discount the lines hold 10 + 13 = 23 without tax and 3.45 of tax.
    EXPECT_FALSE(holdsRow(picture, capturedLabelRow(vat, "3.45", ticketBodyStyle)));
}

}  // namespace

}  // namespace pdftest
