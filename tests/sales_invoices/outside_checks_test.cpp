/*
 * Checks what the sales code writes with outside tools: the sqlite3 shell reads a saved invoice
 * from the database file, and the text of a generated A4 PDF is searched for the invoice's
 * figures. Each test skips itself when its tool is not found.
 */
#include <QProcess>
#include <QStandardPaths>

#include "app/core/theme/app_theme.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "invoice_pdf/invoice_pdf_support.h"
#include "sales_invoices/sales_fixture.h"

namespace salestest {

namespace {

class SalesOutsideChecks : public SalesTest {
protected:
    // What the sqlite3 shell reads from the database file, trimmed.
    QString sqlite(const QString& statement) {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (tool.isEmpty()) return QStringLiteral("<no sqlite3>");
        QProcess p;
        p.start(tool, {db->path(), statement});
        // Waits up to 60 seconds; the output is read after the process has ended, so it is
        // complete.
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
};

TEST_F(SalesOutsideChecks, TheSavedRowAsTheSqliteShellReadsIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/setup.sh installs it)";
    auto c = find<CreateSalesInvoicesCubit>();
    test::await(c->initialize());
    c->addProduct(salesProduct(5));
    c->addProduct(salesProduct(6));
    ASSERT_TRUE(test::await(c->saveInvoice()));
    // The shell parts columns with | and prints a true comparison as 1. The two lines are expected
    // to carry local ids 1 and 2.
    EXPECT_EQ(sqlite("SELECT code, invoiceId = id, countOfReturns, remoteId IS NULL, "
                     "json_extract(items,'$[0].local_id'), json_extract(items,'$[1].local_id') "
                     "FROM sales_invoices"),
              "SI-7-1|1|0|1|1|2");
}

TEST_F(SalesOutsideChecks, TheA4PdfHoldsTheCodeAndTotal) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (scripts/setup.sh installs it)";
    // The fonts are registered before the PDF is built.
    ASSERT_TRUE(registerBundledFonts());
    const SalesInvoiceModel invoice = stored("INV-2025-0001");
    const auto pdf = test::await(SalesInvoicePdfExporter::buildPdfWithFormat(invoice, true));
    const QString text = pdftest::pdfText(pdf.bytes);
    // The code given on saving, not the number passed to stored().
    EXPECT_TRUE(text.contains("SI-7-1")) << text.toStdString();
    EXPECT_TRUE(text.contains("238.05")) << text.toStdString();
}

}  // namespace

}  // namespace salestest
