/*
 * Tests what becomes of an expense invoice between its local save and its arrival at the cloud,
 * played here by a fake server. A test saves through the fixture's draft, waits until the push for
 * that invoice has settled, then compares the row in the local database with the requests the fake
 * recorded. Save and push are separate steps, so a check made without that wait could run before
 * the push has finished. The last test follows the invoice code into the text of the PDF instead.
 */
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/services/sync/upload_gate.h"
#include "app/ui/application_theme.h"
#include "expenses_fixture.h"

namespace expensestest {
namespace {

const QString kCreate = QStringLiteral("/mobile/expense/create");

class ExpensesPushTest : public ExpensesTest {
protected:
    void SetUp() override {
        ExpensesTest::SetUp();
        useFakeCloud();
    }
    // Waits for the save alone, not for the push, so callers wait on pushSettled() before they
    // look at the upload. A failed save is reported without stopping the test, and the default
    // model returned then keeps the caller from reading an empty optional.
    ExpenseInvoiceModel save(const QString& name = QStringLiteral("Rent")) {
        auto c = draft({{name, 1, 100}});
        std::optional<ExpenseInvoiceModel> saved = test::await(c->saveInvoice());
        EXPECT_TRUE(saved);
        return saved.value_or(ExpenseInvoiceModel{});
    }
    QStringList sentCodes() const {
        QStringList out;
        // Codes come out in the order the requests were recorded. A request without JSON or
        // without a code adds an empty string, so it still shows up in the comparison.
        for (const auto& r : server.requestsTo("POST", kCreate))
            out << QString::fromStdString(r.json.value_or(Json::object()).value("code", ""));
        return out;
    }
};

TEST_F(ExpensesPushTest, TheCloudsAnswerIsRecordedOnTheRow) {
    const struct {
        const char* answer;
        const char* row;  // remoteId|sync_error as sqlite3 prints them
    } cases[] = {
        {R"({"data":{"id":55}})", "55|"},
        {R"({"data":{}})", "|Failed to upload expense invoice"},
    };
    qint64 id = 0;
    for (const auto& k : cases) {
        // Drops the previous case's rule, so that this save meets just its own answer.
        server.clearFaults();
        server.addFault(fake_cloud::FaultRule::answer("POST", kCreate, 200, k.answer));
        const ExpenseInvoiceModel saved = save();
        ++id;
        ASSERT_TRUE(test::waitUntil([&] { return pushSettled(saved.id); }, 10000)) << k.answer;
        EXPECT_EQ(sqlite(QStringLiteral("SELECT remoteId, sync_error FROM expense_invoices WHERE "
                                        "id = %1")
                             .arg(id)),
                  QString::fromUtf8(k.row));
    }
    // The second answer must leave row 1 alone. IS NULL is asked here because NULL and an empty
    // string print alike.
    EXPECT_EQ(sqlite(QStringLiteral(
                  "SELECT remoteId, sync_error IS NULL FROM expense_invoices WHERE id = 1")),
              "55|1");
}

TEST_F(ExpensesPushTest, AStoppedCloudLeavesTheSaveSuccessfulAndTheRowNotUploaded) {
    // Nothing listens on this loopback port once the fake has gone.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Read before close(), as serverPort() returns 0 for a server that is not listening.
    const quint16 closed = probe.serverPort();
    probe.close();
    pointCloudAt(QStringLiteral("http://127.0.0.1:%1/api").arg(closed));
    const ExpenseInvoiceModel saved = save();
    EXPECT_EQ(saved.code, "EXP-7-1");
    EXPECT_TRUE(toasts.has(t.expensesInvoiceAddedSuccessfully));
    ASSERT_TRUE(test::waitUntil([&] { return pushSettled(saved.id); }, 10000));
    EXPECT_EQ(sqlite(QStringLiteral("SELECT remoteId IS NULL, sync_error IS NOT NULL FROM "
                                    "expense_invoices")),
              "1|1");
}

TEST_F(ExpensesPushTest, WhileAnUploadHoldsTheGateTheSaveReturnsAndTheInvoiceGoesUpOnceAfter) {
    std::optional<UploadGate::Guard> run = get<UploadGate>()->tryEnter();
    ASSERT_TRUE(run.has_value());
    const ExpenseInvoiceModel saved = save();
    EXPECT_EQ(saved.code, "EXP-7-1");
    // Keeps the event loop running for 100 ms, so a push that ignored the gate would have time to
    // reach the server.
    QTest::qWait(100);
    EXPECT_TRUE(server.requestsTo("POST", kCreate).empty());
    // Destroys the guard, which frees the gate for the push that waits.
    run.reset();
    ASSERT_TRUE(test::waitUntil([&] { return pushSettled(saved.id); }, 10000));
    // A second save's push finds nothing more of the first to send.
    const ExpenseInvoiceModel next = save(QStringLiteral("Ink"));
    ASSERT_TRUE(test::waitUntil([&] { return pushSettled(next.id); }, 10000));
    EXPECT_EQ(sentCodes(), (QStringList{"EXP-7-1", "EXP-7-2"}));
    const auto& stored = server.uploads().at(QStringLiteral("expenses"));
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& upload : stored) EXPECT_EQ(upload.deliveries, 1);
}

TEST_F(ExpensesPushTest, PendingInvoicesGoUpOnePostEachInIdOrder) {
    // Three invoices stored while the cloud refused, then one save that
    // finds them all pending.
    server.addFault(fake_cloud::FaultRule::answer("POST", kCreate, 500, R"({"message":"down"})"));
    for (int i = 0; i < 3; ++i) {
        const ExpenseInvoiceModel saved = save();
        ASSERT_TRUE(test::waitUntil([&] { return pushSettled(saved.id); }, 10000));
    }
    server.clearFaults();
    // Forgets the refused posts; otherwise their codes would stand in sentCodes() before the four
    // expected.
    server.clearRequests();
    const ExpenseInvoiceModel last = save();
    ASSERT_TRUE(test::waitUntil(
        [&] { return pushSettled(last.id) && !value("SELECT remoteId FROM expense_invoices WHERE id = 4").is_null(); },
        10000));
    EXPECT_EQ(sentCodes(), (QStringList{"EXP-7-1", "EXP-7-2", "EXP-7-3", "EXP-7-4"}));
    EXPECT_EQ(sqlite(QStringLiteral("SELECT count(*) FROM expense_invoices WHERE remoteId >= 1 AND "
                                    "sync_error IS NULL")),
              "4");
}

TEST_F(ExpensesPushTest, TheExpensePdfCarriesTheCode) {
    ASSERT_TRUE(applyApplicationTheme());
    const ExpenseInvoiceModel saved = save();
    // The A4 page holds text; the thermal one is a picture of the ticket.
    const QByteArray pdf =
        test::await(ExpenseInvoicePdfExporter::buildPdfWithFormat(saved, true)).bytes;
    const QString path = dir.file(QStringLiteral("expense.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QProcess p;
    // The "-" sends the text to standard output. If the tool cannot be started, waitForFinished()
    // returns false and the test stops.
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("EXP-7-1")));
    EXPECT_EQ(ExpenseInvoicePdfExporter::fileNameFor(saved), "expense_EXP-7-1");
    ASSERT_TRUE(test::waitUntil([&] { return pushSettled(saved.id); }, 10000));
}

}  // namespace
}  // namespace expensestest
