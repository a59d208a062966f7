/*
 * Saves one return through the controller, then has sqlite3 and pdftotext read the database file
 * and the A4 document, so the stored columns and the printed text are checked apart from the
 * program's own reading code. The save has to come first, since both tools look only at its
 * result.
 */
#include <QProcess>
#include <QStandardPaths>

#include "app/data/database/app_database.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "invoice_pdf/invoice_pdf_support.h"
#include "purchase_return_fixture.h"

namespace {

using preturns::PurchaseReturnTest;

// What the sqlite3 program prints for a statement on the program's file.
QString sqliteShell(const QString& file, const QString& statement) {
    // Read-only mode keeps the check from altering the database under test. Trimming drops the
    // line break that sqlite3 prints after its last row.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, statement});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST_F(PurchaseReturnTest, TheStoredReturnAndItsA4DocumentAsOutsideToolsReadThem) {
    const PurchaseInvoiceModel inv =
        invoice({{1, 11, 5, 4, "6281000000011"}, {2, 21, 3, 10, "6281000000021"}});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    // Three of the first line at 4 and one of the second at 10 give 12 + 10 = 22, the total looked
    // for in the table and in the document.
    cubit->updateReturnQuantity(cubit->keyOf(inv.items[0]), Num(3));
    cubit->updateReturnQuantity(cubit->keyOf(inv.items[1]), Num(1));
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice("INV-7")));

    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        GTEST_SKIP() << "the sqlite3 program is needed (scripts/setup.sh installs it)";
    const QString file = dir.file(QStringLiteral("app_database.db"));
    // The column is REAL: the tool writes the whole amount with its ".0".
    EXPECT_EQ(sqliteShell(file, "SELECT return_code, code, total_return_amount, order_remote_id "
                            "FROM purchase_return_invoices"),
              "RET-INV-7-1|PR-7-1|22.0|0");
    EXPECT_EQ(sqliteShell(file, "SELECT count(*) FROM pragma_table_info('purchase_return_invoices')"),
              "15");
    EXPECT_EQ(sqliteShell(file, "PRAGMA user_version"), QString::number(AppDatabase::kVersion));

    // A skip here leaves the database checks above done; only the document goes unread.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    const PurchaseReturnInvoicesModel stored = cubit->returnHistory().first();
    const InvoicePdfBuildResult a4 = test::await(PurchaseReturnInvoicePdfExporter::buildPdfWithFormat(
        cubit->branch(), stored, cubit->supplierName(), true));
    const QString text = pdftest::pdfText(a4.bytes);
    EXPECT_TRUE(text.contains("RET-INV-7-1")) << text.toStdString();
    EXPECT_TRUE(text.contains("22")) << text.toStdString();
    EXPECT_TRUE(text.contains("Nile Traders"));
}

}  // namespace
