/*
 * Runs whole uploads against the fake server and checks the order of the requests, their bodies,
 * the progress, the failures and the cloud ids written back. Documents made through docs wait as
 * local rows; upload() sends them, and a row is done once it holds its cloud id, plus an uploaded
 * mark where a close or submit follows. Documents that are refused or cannot be read become
 * failures and stay pending for the next run. Faults set on the server delay or refuse chosen
 * requests, and handlers on requestReceived write to the database in the middle of a run.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/core/i18n/locale_settings.h"
#include "app/models/session_model.h"
#include "support/log_capture.h"
#include "sync/upload_fixture.h"

namespace upload {
namespace {

// Fixes the language to English, since many expected kinds and messages are spelled out as English
// text. A test that needs another language switches after this SetUp.
class UploadRunTest : public UploadTest {
protected:
    void SetUp() override {
        UploadTest::SetUp();
        test::useLocale(AppLocale::en);
    }
    // The text of a failure that has no message from the cloud, such as an answer without an id or
    // a row that does not read. A refusal with a message carries that message instead.
    QString generic() const { return t.main.somethingErrorTryAgain; }
    // The body of the n-th request to a path (from 0).
    Json bodyOf(const QString& path, std::size_t n = 0) {
        // A missing request fails the test here and yields a null body, so the index is not read
        // past the end.
        const auto sent = server.requestsTo("POST", path);
        EXPECT_GT(sent.size(), n) << path.toStdString();
        return sent.size() > n && sent[n].json ? *sent[n].json : Json();
    }
    // Answers one request to the path with the given status, after letting as many earlier ones
    // through as skip says.
    void refuseOnce(const QString& path, int status, const QByteArray& body, int skip = 0) {
        FaultRule rule = FaultRule::answer("POST", path, status, body, "application/json", 1);
        rule.skip = skip;
        server.addFault(rule);
    }
};

TEST_F(UploadRunTest, NothingPendingReportsOneOfOneAndSendsNothing) {
    // Never sent: a sales return and a draft transfer.
    docs->salesReturn(docs->session(false));
    docs->transfer(2, false);
    test::await(db->execute(QStringLiteral("UPDATE sessions SET remote_id = 5")));

    const RunResult result = upload();

    EXPECT_TRUE(result.failures.isEmpty());
    // An empty run still reports once, as 1 of 1, so a caller that shows progress sees it finish.
    EXPECT_EQ(result.progress, (std::vector<std::pair<int, int>>{{1, 1}}));
    // The open session has its id and no close to send: nothing goes.
    EXPECT_TRUE(uploadPaths().empty());
}

TEST_F(UploadRunTest, ClosedSessionGoesWithItsOrdersReturnAndClose) {
    const qint64 session = docs->session(true);
    const qint64 first = docs->order(session, "1");
    const qint64 second = docs->order(session, "2");
    const qint64 ret = docs->cashierReturn(session, "CI-7-1");

    const RunResult result = upload();

    EXPECT_TRUE(result.failures.isEmpty());
    const Json sessionId = remoteIdOf("sessions", session);
    ASSERT_TRUE(sessionId.is_number_integer());
    // The order matters: the orders and the return belong to a session the cloud must know first,
    // and the close comes after everything that belongs to it. Its path holds the id from the
    // first answer.
    EXPECT_EQ(uploadPaths(),
              (std::vector<QString>{
                  "/mobile/session/create", "/mobile/cashier-invoice/create",
                  "/mobile/cashier-invoice/create", "/mobile/cashier-return-invoice/create",
                  QStringLiteral("/mobile/session/close/%1").arg(sessionId.get<qint64>())}));
    // Five steps: one session create, two orders, one return and one close. The total is 5 from
    // the first report on.
    EXPECT_EQ(result.progress,
              (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    // Each row holds the id the cloud gave its own code.
    const auto& orders = stored("cashier_invoices");
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(remoteIdOf("cashier_invoices", first), orders[0].id);
    EXPECT_EQ(remoteIdOf("cashier_invoices", second), orders[1].id);
    EXPECT_EQ(orders[0].code, docs->row("cashier_invoices", first)["code"].get<QString>());
    EXPECT_EQ(remoteIdOf("cashier_invoice_returns", ret), stored("cashier_return_invoices")[0].id);
    // The create and the close are recorded apart, in remote_id and in is_closed_uploaded. A
    // closed session with an id but without this mark still has its close to send.
    EXPECT_EQ(docs->row("sessions", session)["is_closed_uploaded"], 1);
    EXPECT_EQ(stored("sessions")[0].close.has_value(), true);

    // Everything is up: the next run sends nothing.
    server.clearRequests();
    EXPECT_EQ(upload().progress, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_TRUE(uploadPaths().empty());
}

TEST_F(UploadRunTest, RefusedOrderKeepsTheSessionOpenUntilAllAreSent) {
    const qint64 session = docs->session(true);
    const qint64 o1 = docs->order(session, "1");
    const qint64 o2 = docs->order(session, "2");
    const qint64 o3 = docs->order(session, "3");
    // A skip of 1 lets order 1 through and refuses order 2; order 3 then finds the rule used up.
    refuseOnce("/mobile/cashier-invoice/create", 422, R"({"message":"Rejected"})", 1);
    test::LogCapture log;

    const RunResult first = upload();

    // The log names the order by its row id, while the failure below names it by the number it was
    // made with.
    EXPECT_EQ(log.count(QStringLiteral("SyncRepository.uploadCasherData: Failed to upload cashier "
                                       "invoice %1: Rejected")
                            .arg(o2)),
              1);

    EXPECT_EQ(first.failures, (QList<SyncFailure>{{"Cashier Invoices", "2", "Rejected"}}));
    EXPECT_TRUE(remoteIdOf("cashier_invoices", o1).is_number_integer());
    EXPECT_TRUE(remoteIdOf("cashier_invoices", o2).is_null());
    // A refusal does not stop the orders after it.
    EXPECT_TRUE(remoteIdOf("cashier_invoices", o3).is_number_integer());
    // The close is held back while an order is missing. Sent now, it would close the session in
    // the cloud before order 2 arrived.
    EXPECT_FALSE(stored("sessions")[0].close.has_value());
    EXPECT_EQ(docs->row("sessions", session)["is_closed_uploaded"], 0);

    server.clearRequests();
    const RunResult second = upload();

    EXPECT_TRUE(second.failures.isEmpty());
    const qint64 sessionId = remoteIdOf("sessions", session).get<qint64>();
    // Only what is missing goes again: no second session create and no repeat of orders 1 and 3.
    EXPECT_EQ(uploadPaths(),
              (std::vector<QString>{"/mobile/cashier-invoice/create",
                                    QStringLiteral("/mobile/session/close/%1").arg(sessionId)}));
    EXPECT_EQ(bodyOf("/mobile/cashier-invoice/create")["code"],
              docs->row("cashier_invoices", o2)["code"]);
    EXPECT_TRUE(stored("sessions")[0].close.has_value());
}

// A create answer that carries no usable id is a failure of that document,
// which stays pending; the kind is the document's.
bool notSent(const Json& remoteId) {
    // A pending row may hold a null or a 0, so both count as not sent.
    return remoteId.is_null() || remoteId == 0;
}

// One kind of document for the test of answers without an id. The path is where the bad answer is
// placed; the rest says which failure to expect and which row must stay pending.
struct NoIdCase {
    const char* name;
    const char* path;
    const char* kind;  // English kind text
    // Makes the document; gives its table, local id, cloud-id column and the
    // code the failure must carry.
    std::function<std::tuple<QString, qint64, const char*, QString>(Documents&)> make;
};

// Some entries make more than their own document, as a return needs its session or invoice. The
// helper is copied into the lambdas with [=], because they run after this function has returned.
// The failure carries the row's code for some kinds and the number given here for others, such as
// 7 for the cashier order.
std::vector<NoIdCase> noIdCases() {
    auto codeOf = [](Documents& d, const char* table, qint64 id, const char* column = "code") {
        return QString::fromStdString(d.row(table, id)[column].get<std::string>());
    };
    return {
        {"session", "/mobile/session/create", "Cashier Sessions",
         [=](Documents& d) {
             // Closed and with one order, so the test can also see that the order waits when the
             // session gets no id.
             const qint64 s = d.session(true);
             d.order(s, "1");
             return std::make_tuple(QStringLiteral("sessions"), s, "remote_id",
                                    codeOf(d, "sessions", s));
         }},
        {"cashier_order", "/mobile/cashier-invoice/create", "Cashier Invoices",
         [=](Documents& d) {
             // The session's own create is answered as usual and an open session has no close, so
             // the order is the run's one failure.
             const qint64 s = d.session(false);
             const qint64 o = d.order(s, "7");
             return std::make_tuple(QStringLiteral("cashier_invoices"), o, "remote_id",
                                    QStringLiteral("7"));
         }},
        {"cashier_return", "/mobile/cashier-return-invoice/create", "Cashier Invoice Returns",
         [=](Documents& d) {
             const qint64 s = d.session(false);
             const qint64 r = d.cashierReturn(s, "CI-7-1");
             return std::make_tuple(QStringLiteral("cashier_invoice_returns"), r, "remote_id",
                                    codeOf(d, "cashier_invoice_returns", r));
         }},
        {"purchase_invoice", "/mobile/purchase-invoice/create", "Purchase Invoice",
         [=](Documents& d) {
             const qint64 p = d.purchaseInvoice("SUP-1");
             return std::make_tuple(QStringLiteral("purchase_invoices"), p, "remoteId",
                                    codeOf(d, "purchase_invoices", p));
         }},
        {"purchase_return", "/mobile/purchase-return-invoice/create", "Purchase Return",
         [=](Documents& d) {
             // Without an invoice of this number the return would fail for that reason, and its
             // create would not be sent at all.
             d.purchaseInvoice("SUP-1");
             const qint64 r = d.purchaseReturn("SUP-1");
             return std::make_tuple(QStringLiteral("purchase_return_invoices"), r, "remote_id",
                                    codeOf(d, "purchase_return_invoices", r));
         }},
        {"sales_invoice", "/mobile/sales-invoice/create", "Sales Invoice",
         [=](Documents& d) {
             const qint64 s = d.salesInvoice("41");
             return std::make_tuple(QStringLiteral("sales_invoices"), s, "remoteId",
                                    QStringLiteral("41"));
         }},
        {"quotation", "/mobile/offer-invoice/create", "Offer Invoice",
         [=](Documents& d) {
             const qint64 q = d.quotation("Q-9");
             return std::make_tuple(QStringLiteral("offers_invoices"), q, "remote_id",
                                    QStringLiteral("Q-9"));
         }},
        {"expense", "/mobile/expense/create", "Expenses Invoice",
         [=](Documents& d) {
             const qint64 e = d.expense();
             return std::make_tuple(QStringLiteral("expense_invoices"), e, "remoteId",
                                    codeOf(d, "expense_invoices", e));
         }},
        {"inventory_count", "/mobile/inventory-session/create", "Inventory sessions",
         [=](Documents& d) {
             const qint64 c = d.inventoryCount(2, true);
             return std::make_tuple(QStringLiteral("inventory_sessions"), c, "remote_id",
                                    codeOf(d, "inventory_sessions", c));
         }},
    };
}

// Pairs a kind with one answer body, so each kind is tried with each answer.
class NoIdAnswerTest : public UploadRunTest,
                       public ::testing::WithParamInterface<std::tuple<NoIdCase, const char*>> {};

TEST_P(NoIdAnswerTest, IsAFailureAndTheDocumentStaysPending) {
    const auto& [c, answer] = GetParam();
    const auto [table, id, column, code] = c.make(*docs);
    // The status says created, so only the body tells the run that there is no usable id. The rule
    // is used once, which lets the second upload() succeed.
    refuseOnce(QString::fromLatin1(c.path), 201, answer);

    const RunResult result = upload();

    // ASSERT and not EXPECT, as the next line reads the first element.
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0], (SyncFailure{c.kind, code, generic()}));
    EXPECT_TRUE(notSent(remoteIdOf(table, id, column))) << remoteIdOf(table, id, column);
    // An expense also keeps a reason in its own row, with another text than the one in the
    // failure.
    if (table == QLatin1String("expense_invoices")) {
        EXPECT_EQ(docs->row(table, id)["sync_error"], "Failed to upload expense invoice");
    }
    if (table == QLatin1String("sessions")) {
        // Its orders wait for the session.
        EXPECT_TRUE(server.requestsTo("POST", "/mobile/cashier-invoice/create").empty());
        // The one order made with the session is still pending, and it caused no failure of its
        // own.
        EXPECT_EQ(docs->count("cashier_invoices", "remote_id IS NULL"), 1);
    }

    // The next run sends it.
    EXPECT_TRUE(upload().failures.isEmpty());
    EXPECT_FALSE(notSent(remoteIdOf(table, id, column)));
}

// Nine kinds with five answers give 45 tests. The answers are data without an id, an id with a
// decimal point, an id of 0, a negative id and a body without data; each of them must count as no
// id.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NoIdAnswerTest,
    ::testing::Combine(::testing::ValuesIn(noIdCases()),
                       ::testing::Values(R"({"data":{}})", R"({"data":{"id":15.0}})",
                                         R"({"data":{"id":0}})", R"({"data":{"id":-4}})",
                                         R"({"other":1})")),
    [](const auto& info) {
        // Combine varies the answer fastest, so index % 5 is the answer's position. Index 7 is
        // kind 7 / 5 = 1 and answer 7 % 5 = 2, which gives cashier_order_2. The 5 must match the
        // number of answers: with six, indexes 0 and 5 would both be session_0, and gtest needs
        // unique names.
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(info.index % 5);
    });

TEST_F(UploadRunTest, FailureKindFollowsTheLanguageOfTheMoment) {
    // Set after SetUp, which chose English, and before the run, where the failure gets its text.
    test::useLocale(AppLocale::ar);
    docs->salesInvoice("41");
    refuseOnce("/mobile/sales-invoice/create", 422, R"({"message":"Rejected"})");

    const RunResult result = upload();

    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0].kind, t.salesInvoice);
    // Guards the check above: were both texts English, it would pass without showing anything.
    EXPECT_NE(result.failures[0].kind, QStringLiteral("Sales Invoice"));
}

TEST_F(UploadRunTest, PurchaseReturnMadeBeforeItsInvoiceWasUploadedFollowsIt) {
    const qint64 invoice = docs->purchaseInvoice("SUP-1");
    // Made while the invoice has no cloud id, so the return can refer to it only by its number.
    const qint64 ret = docs->purchaseReturn("SUP-1");

    const RunResult result = upload();

    EXPECT_TRUE(result.failures.isEmpty());
    // The invoice goes first, and the id from its answer is used for the return within the same
    // run.
    EXPECT_EQ(uploadPaths(), (std::vector<QString>{"/mobile/purchase-invoice/create",
                                                   "/mobile/purchase-return-invoice/create"}));
    const Json invoiceId = remoteIdOf("purchase_invoices", invoice, "remoteId");
    ASSERT_TRUE(invoiceId.is_number_integer());
    EXPECT_EQ(bodyOf("/mobile/purchase-return-invoice/create")["supplier_invoice_id"], invoiceId);
    // The id is written to the local return as well as sent.
    EXPECT_EQ(docs->row("purchase_return_invoices", ret)["order_remote_id"], invoiceId);
    EXPECT_TRUE(remoteIdOf("purchase_return_invoices", ret).is_number_integer());
}

TEST_F(UploadRunTest, PurchaseReturnWaitsSilentlyWhileItsInvoiceIsRefused) {
    const qint64 invoice = docs->purchaseInvoice("SUP-1");
    const qint64 ret = docs->purchaseReturn("SUP-1");
    refuseOnce("/mobile/purchase-invoice/create", 422, R"({"message":"Rejected"})");

    const RunResult first = upload();

    // One failure, for the invoice. The return is not reported, because it is only waiting and
    // goes once the invoice is up.
    ASSERT_EQ(first.failures.size(), 1);
    EXPECT_EQ(first.failures[0].kind, QStringLiteral("Purchase Invoice"));
    EXPECT_TRUE(server.requestsTo("POST", "/mobile/purchase-return-invoice/create").empty());
    // 0 stands for an invoice whose cloud id is not known yet.
    EXPECT_EQ(docs->row("purchase_return_invoices", ret)["order_remote_id"], 0);

    // The refusal is used up, so the invoice goes now and the return follows in the same run.
    const RunResult second = upload();

    EXPECT_TRUE(second.failures.isEmpty());
    const Json invoiceId = remoteIdOf("purchase_invoices", invoice, "remoteId");
    EXPECT_EQ(bodyOf("/mobile/purchase-return-invoice/create")["supplier_invoice_id"], invoiceId);
    EXPECT_TRUE(remoteIdOf("purchase_return_invoices", ret).is_number_integer());
}

// No invoice of that number, or several: never sent to a guessed invoice.
class AmbiguousPurchaseReturnTest : public UploadRunTest,
                                    public ::testing::WithParamInterface<int> {};

TEST_P(AmbiguousPurchaseReturnTest, IsAFailureAndNeverSent) {
    // The parameter is the number of invoices that match SUP-1. The SUP-2 invoice does not match
    // and must not be taken in their place.
    for (int i = 0; i < GetParam(); ++i) docs->purchaseInvoice("SUP-1");
    docs->purchaseInvoice("SUP-2");
    const qint64 ret = docs->purchaseReturn("SUP-1");
    const QString code = QString::fromStdString(
        docs->row("purchase_return_invoices", ret)["code"].get<std::string>());

    // The first run uploads the invoices, so the second sees them with cloud ids. With two matches
    // the choice is still open, and the same failure comes back.
    for (int run = 0; run < 2; ++run) {
        const RunResult result = upload();
        EXPECT_EQ(result.failures, (QList<SyncFailure>{{"Purchase Return", code, generic()}}));
    }

    EXPECT_TRUE(server.requestsTo("POST", "/mobile/purchase-return-invoice/create").empty());
    EXPECT_EQ(docs->row("purchase_return_invoices", ret)["order_remote_id"], 0);
}

// None and two. Exactly one match is the case where the return is sent, shown in the tests above.
INSTANTIATE_TEST_SUITE_P(Candidates, AmbiguousPurchaseReturnTest, ::testing::Values(0, 2));

TEST_F(UploadRunTest, ExpenseWithoutEmployeeGoesAsTheSignedInOne) {
    signIn(5);
    // Saved without an employee, so the run has to take the signed-in one, 5.
    const qint64 expense = docs->expense(std::nullopt);

    EXPECT_TRUE(upload().failures.isEmpty());

    EXPECT_EQ(bodyOf("/mobile/expense/create")["employee_id"], 5);
    // The employee is filled in for the request alone; the row keeps its null.
    EXPECT_TRUE(docs->row("expense_invoices", expense)["employee_id"].is_null());
    EXPECT_TRUE(remoteIdOf("expense_invoices", expense, "remoteId").is_number_integer());
    EXPECT_TRUE(docs->row("expense_invoices", expense)["sync_error"].is_null());
}

TEST_F(UploadRunTest, ExpenseKeepsItsOwnEmployeeAndRecordsTheRefusalText) {
    signIn(5);
    const qint64 expense = docs->expense(10);
    refuseOnce("/mobile/expense/create", 422, R"({"message":"Bad expense"})");

    const RunResult result = upload();

    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0].error, QStringLiteral("Bad expense"));
    // The expense's own employee 10 wins over the signed-in 5, which only fills a gap.
    EXPECT_EQ(bodyOf("/mobile/expense/create")["employee_id"], 10);
    // The cloud's message ends up in the row as well as in the failure.
    EXPECT_EQ(docs->row("expense_invoices", expense)["sync_error"], "Bad expense");
}

TEST_F(UploadRunTest, CountOf250ItemsGoesIn100100And50ThenTheClose) {
    // False leaves the count open, so its lines go but no close.
    const qint64 count = docs->inventoryCount(250, false);

    const RunResult open = upload();

    EXPECT_TRUE(open.failures.isEmpty());
    const qint64 remote = remoteIdOf("inventory_sessions", count).get<qint64>();
    const QString items = QStringLiteral("/mobile/inventory-session/add-items/%1").arg(remote);
    // One create, then the lines in batches of at most 100: 250 lines give 100, 100 and 50.
    EXPECT_EQ(uploadPaths(),
              (std::vector<QString>{"/mobile/inventory-session/create", items, items, items}));
    EXPECT_EQ(bodyOf(items, 0)["items"].size(), 100u);
    EXPECT_EQ(bodyOf(items, 1)["items"].size(), 100u);
    EXPECT_EQ(bodyOf(items, 2)["items"].size(), 50u);
    // Four steps: the create and three batches. The open count adds no step for a close.
    EXPECT_EQ(open.progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(stored("inventory_sessions")[0].lines.size(), 250u);
    EXPECT_FALSE(stored("inventory_sessions")[0].close.has_value());

    // After this nothing but the close is left, as the count has its cloud id and its 250 lines
    // are already up.
    docs->closeCount(count);
    server.clearRequests();
    EXPECT_TRUE(upload().failures.isEmpty());

    EXPECT_EQ(
        uploadPaths(),
        (std::vector<QString>{QStringLiteral("/mobile/inventory-session/close/%1").arg(remote)}));
    EXPECT_EQ(docs->row("inventory_sessions", count)["is_closed_uploaded"], 1);
}

TEST_F(UploadRunTest, LineRecountedWhileItsBatchIsHeldGoesWithTheNextRun) {
    const qint64 count = docs->inventoryCount(3, true);
    // Holds the answer to the first batch, so the recount below starts after the batch was sent
    // and before the run can mark its lines. The {id} stands for whichever id the cloud gave the
    // count.
    server.addFault(FaultRule::delay("POST", "/mobile/inventory-session/add-items/{id}", 100, 1));
    // Kept outside the handler so the test can await the write. Once set, it also keeps a later
    // batch from starting another recount.
    std::optional<QCoro::Task<>> recount;
    QObject::connect(&server, &fake_cloud::FakeCloudServer::requestReceived,
                     [&](const QByteArray&, const QString& path) {
                         if (!recount && path.contains(QLatin1String("add-items")))
                             recount.emplace(docs->s.countItems->upsertItem(7, 8, 1000, count));
                     });

    EXPECT_TRUE(upload().failures.isEmpty());
    ASSERT_TRUE(recount.has_value());
    // The write is awaited before the rows are read, as the end of the run alone does not prove
    // that it is done.
    test::await(std::move(*recount));

    // Two of the three lines are marked. The recounted one must stay pending: the batch carried
    // its old quantity, and marking it would lose the 7.
    EXPECT_EQ(docs->count("inventory_session_items", "is_uploaded = 0"), 1);
    EXPECT_EQ(docs->count("inventory_session_items", "is_uploaded = 0 AND new_quantity = 7"), 1);
    // The count stays open in the cloud while a line is still to go.
    EXPECT_FALSE(stored("inventory_sessions")[0].close.has_value());
    // The new quantity is not sent in a second batch of the same run.
    EXPECT_EQ(server
                  .requestsTo("POST", QStringLiteral("/mobile/inventory-session/add-items/%1")
                                          .arg(stored("inventory_sessions")[0].id))
                  .size(),
              1u);

    EXPECT_TRUE(upload().failures.isEmpty());

    const auto& lines = stored("inventory_sessions")[0].lines;
    // Still three lines: the second delivery replaces the line of product 1000 and does not add a
    // fourth.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["product_variable_id"], 1000);
    EXPECT_EQ(lines[0]["new_quantity"], 7);
    EXPECT_TRUE(stored("inventory_sessions")[0].close.has_value());
    EXPECT_EQ(docs->count("inventory_session_items", "is_uploaded = 0"), 0);
}

TEST_F(UploadRunTest, DraftTransferWaitsAndSalesReturnsNeverGo) {
    const qint64 session = docs->session(false);
    docs->salesReturn(session);
    const qint64 transfer = docs->transfer(3, false);
    docs->transfer(1, false);  // another employee's draft would be the same

    upload();
    EXPECT_TRUE(server.requestsTo("POST", "/mobile/stock-transfer/create").empty());

    // Submitted through the app's own service, so the row gets the state the upload looks for.
    const auto draft = test::await(docs->s.transfers->getById(transfer));
    test::await(docs->s.transfers->submitTransfer(*draft));
    server.clearRequests();
    EXPECT_TRUE(upload().failures.isEmpty());

    const qint64 remote = remoteIdOf("stock_transfers", transfer).get<qint64>();
    // Create, lines, submit. The last two carry the id from the first answer in their path, and
    // the submit goes only after the lines.
    EXPECT_EQ(uploadPaths(), (std::vector<QString>{
                                 "/mobile/stock-transfer/create",
                                 QStringLiteral("/mobile/stock-transfer/add-items/%1").arg(remote),
                                 QStringLiteral("/mobile/stock-transfer/submit/%1").arg(remote)}));
    // The submit has its own mark apart from the cloud id, like the close of a session.
    EXPECT_EQ(docs->row("stock_transfers", transfer)["is_submitted_uploaded"], 1);
    // Nothing anywhere ever carried the sales return.
    for (const auto& [kind, list] : server.uploads()) {
        EXPECT_NE(kind, QStringLiteral("sales_return_invoices"));
    }
    // The second draft was not submitted and is still waiting.
    EXPECT_EQ(stored("stock_transfers").size(), 1u);
}

TEST_F(UploadRunTest, SalesInvoiceAndQuotationKeepTheirCodes) {
    const qint64 sale = docs->salesInvoice("41");
    const qint64 quote = docs->quotation("Q-9");
    // Copies of the whole rows before the run. Only the cloud id is set in them below, so a change
    // to any other column shows as a difference.
    Json saleRow = docs->row("sales_invoices", sale);
    Json quoteRow = docs->row("offers_invoices", quote);

    EXPECT_TRUE(upload().failures.isEmpty());

    saleRow["remoteId"] = stored("sales_invoices")[0].id;
    quoteRow["remote_id"] = stored("offer_invoices")[0].id;
    EXPECT_EQ(docs->row("sales_invoices", sale), saleRow);
    EXPECT_EQ(docs->row("offers_invoices", quote), quoteRow);
    EXPECT_EQ(stored("sales_invoices")[0].code, saleRow["code"].get<QString>());
}

// What the cashier writes while a request of the run is under way survives
// the run's own write of the cloud id.
TEST_F(UploadRunTest, WritesDuringAHeldCreateSurvive) {
    const qint64 session = docs->session(false);
    const qint64 count = docs->inventoryCount(2, false);
    // Both creates are held, so the handler's writes fall between the sending of a document and
    // the run's write of its cloud id.
    server.addFault(FaultRule::delay("POST", "/mobile/session/create", 100, 1));
    server.addFault(FaultRule::delay("POST", "/mobile/inventory-session/create", 100, 1));
    std::optional<QCoro::Task<CashierInvoiceModel>> sale;
    std::optional<QCoro::Task<>> close;
    QObject::connect(&server, &fake_cloud::FakeCloudServer::requestReceived,
                     [&](const QByteArray&, const QString& path) {
                         // Each write is started once, while the create of the session or count it
                         // changes is under way.
                         if (path == QLatin1String("/mobile/session/create") && !sale) {
                             const Json row = docservices::orderRow(session, 1, "1");
                             // The totals are worked out from the same row that is saved, so the
                             // session and its order agree.
                             const auto delta =
                                 SessionTotalsDelta::forOrder(CashierInvoiceModel::fromJson(
                                     test::with(test::with(row, "id", 0), "code", "")));
                             sale.emplace(docs->s.orders->createNewOrder(row, delta));
                         }
                         if (path == QLatin1String("/mobile/inventory-session/create") && !close) {
                             InventorySessionModel c;
                             c.id = count;
                             close.emplace(docs->s.counts->closeSession(c));
                         }
                     });

    EXPECT_TRUE(upload().failures.isEmpty());
    // Both writes must have been started. Otherwise the checks below would say nothing about a
    // write during a create, and the awaits would read empty optionals.
    ASSERT_TRUE(sale && close);
    test::await(std::move(*sale));
    test::await(std::move(*close));

    const Json sessionRow = docs->row("sessions", session);
    const InformationSession info = InformationSession::fromJsonString(
        QString::fromStdString(sessionRow["information_session"].get<std::string>()));
    // The sale's totals, one invoice of 200, are still there beside the new cloud id. A run that
    // wrote back the whole session as it was before the sale would have reset them.
    EXPECT_EQ(info.numberOfInvoices, 1);
    EXPECT_EQ(info.totalSales, Num(200.0));
    EXPECT_TRUE(sessionRow["remote_id"].is_number_integer());
    const Json countRow = docs->row("inventory_sessions", count);
    // The same holds for the count: closed in the middle of its create, it keeps its status and
    // end date.
    EXPECT_EQ(countRow["status"], "closed");
    EXPECT_FALSE(countRow["end_date"].is_null());
    EXPECT_TRUE(countRow["remote_id"].is_number_integer());
}

TEST_F(UploadRunTest, PendingCountsFollowTheDocumentsAndAreLogged) {
    docs->purchaseInvoice("SUP-1");
    docs->purchaseInvoice("SUP-2");
    docs->purchaseReturn("SUP-1");
    docs->salesInvoice("41");
    docs->quotation("Q-1");
    docs->quotation("Q-2");
    docs->quotation("Q-3");
    docs->expense();
    docs->inventoryCount(1, true);
    // Of the two transfers only this submitted one counts as pending, which gives the 1 below.
    docs->transfer(1, true);
    docs->transfer(1, false);
    const qint64 session = docs->session(false);
    docs->order(session, "1");
    docs->cashierReturn(session, "CI-7-1");
    docs->salesReturn(session);
    test::LogCapture log;

    // One number for each table asked for. The sales return made above shows in none of them.
    EXPECT_EQ(test::await(repository->getNotUploadedInvoicesCount(
                  {"sessions", "cashier_invoices", "cashier_invoice_returns"})),
              (QList<qint64>{1, 1, 1}));
    EXPECT_EQ(test::await(repository->getNotUploadedPurchaseInvoicesCount()), 2);
    EXPECT_EQ(test::await(repository->getNotUploadedPurchaseReturnsCount()), 1);
    EXPECT_EQ(test::await(repository->getNotUploadedSalesInvoicesCount()), 1);
    EXPECT_EQ(test::await(repository->getNotUploadedOffersInvoicesCount()), 3);
    EXPECT_EQ(test::await(repository->getNotUploadedExpenseInvoicesCount()), 1);
    EXPECT_EQ(test::await(repository->getNotUploadedInventorySessionsCount()), 1);
    EXPECT_EQ(test::await(repository->getNotUploadedStockTransfersCount()), 1);
    EXPECT_EQ(log.count("SyncRepository.getNotUploadedOffersInvoicesCount: Table: "
                        "offers_invoices, Not uploaded count: 3"),
              1);
    EXPECT_EQ(log.count("SyncRepository.getNotUploadedStockTransfersCount: Table: "
                        "stock_transfers, Not uploaded count: 1"),
              1);

    upload();

    EXPECT_EQ(test::await(repository->getNotUploadedInvoicesCount(
                  {"sessions", "cashier_invoices", "cashier_invoice_returns"})),
              (QList<qint64>{0, 0, 0}));
    // This is 0 as well because the invoice SUP-1 went before its return in the same run.
    EXPECT_EQ(test::await(repository->getNotUploadedPurchaseReturnsCount()), 0);
    EXPECT_EQ(test::await(repository->getNotUploadedInventorySessionsCount()), 0);
    EXPECT_EQ(test::await(repository->getNotUploadedStockTransfersCount()), 0);
    // A table that may not be counted is refused before the database is asked, so the job counter
    // does not move.
    const qint64 jobs = db->jobsRun();
    EXPECT_THROW(test::await(repository->getNotUploadedInvoicesCount({"config"})),
                 std::invalid_argument);
    EXPECT_EQ(db->jobsRun(), jobs);
}

// Rows that cannot go are each named, every run, while the others upload:
// a session whose employee row is gone (the upload lists never showed it),
// count and transfer lines whose quantity is not a number (they went as 0
// and were never marked, so they went again on every run).
TEST_F(UploadRunTest, DocumentsThatCannotGoAreNamedAndTheOthersUpload) {
    const qint64 orphan = docs->session(true);
    docs->order(orphan, "1");
    // No employee has the id 999, so the session is left out of the lists that join the employee
    // row.
    test::await(db->execute(QStringLiteral("UPDATE sessions SET employee_id = 999 WHERE id = ?"),
                            {orphan}));
    const qint64 count = docs->inventoryCount(2, true);
    // Breaks one of the two lines, the one with the highest id. The other still holds a number,
    // yet the count must not go in part.
    test::await(db->execute(QStringLiteral("UPDATE inventory_session_items SET new_quantity = "
                                           "'ten' WHERE inventory_session_id = ? AND id = (SELECT "
                                           "max(id) FROM inventory_session_items)"),
                            {count}));
    const qint64 transfer = docs->transfer(2, true);
    // Both lines of the transfer are broken here.
    test::await(db->execute(
        QStringLiteral(
            "UPDATE stock_transfer_items SET quantity = 'x' WHERE stock_transfer_id = ?"),
        {transfer}));
    const qint64 sale = docs->salesInvoice("41");
    const auto code = [this](const char* table, qint64 id) {
        return docs->row(table, id)["code"].get<QString>();
    };
    // The lists are compared in order: the session, then the count, then the transfer, whatever
    // order they were made in.
    const QList<SyncFailure> expected{
        {t.salesSessions, code("sessions", orphan), generic()},
        {t.inventorySessions, code("inventory_sessions", count), generic()},
        {t.stockTransfer, code("stock_transfers", transfer), generic()}};

    // The second run shows that a failure is reported again and not dropped after the first time.
    for (int run = 0; run < 2; ++run) {
        test::LogCapture log;
        EXPECT_EQ(upload().failures, expected) << "run " << run;
        EXPECT_TRUE(log.has(QStringLiteral("SyncRepository.uploadCasherData: Failed to sync "
                                           "session %1: Its employee or branch row is missing")
                                .arg(orphan)))
            << log.lines().join('\n').toStdString();
    }
    // The invoice is not held up by the three failures.
    EXPECT_EQ(stored("sales_invoices").size(), 1u);
    EXPECT_EQ(docs->row("sales_invoices", sale)["remoteId"], stored("sales_invoices")[0].id);
    // None of the three was even created in the cloud, so no empty or partial document is left
    // there.
    EXPECT_TRUE(stored("sessions").empty());
    EXPECT_TRUE(stored("inventory_sessions").empty());
    EXPECT_TRUE(stored("stock_transfers").empty());
}

// A transfer whose source or destination branch row is gone, or a count
// whose branch row is gone, never reaches the upload lists (they join those
// rows): each is named by its code, every run, while the others upload.
TEST_F(UploadRunTest, TransfersAndCountsWithoutTheirBranchAreNamedAndTheOthersUpload) {
    // Five documents: three lose a branch below, while one transfer and one count stay whole to
    // show that their kinds still upload.
    const qint64 noDestination = docs->transfer(1, true);
    const qint64 noSource = docs->transfer(1, true);
    const qint64 transfer = docs->transfer(1, true);
    const qint64 noBranch = docs->inventoryCount(1, true);
    const qint64 count = docs->inventoryCount(1, true);
    // The names are put into the text because SQL binds values only, not tables or columns; the id
    // is bound.
    const auto setColumn = [this](const char* table, const char* column, qint64 id) {
        test::await(db->execute(QStringLiteral("UPDATE %1 SET %2 = 999 WHERE id = ?")
                                    .arg(QLatin1String(table), QLatin1String(column)),
                                {id}));
    };
    setColumn("stock_transfers", "to_branch_id", noDestination);
    setColumn("stock_transfers", "from_branch_id", noSource);
    setColumn("inventory_sessions", "branch_id", noBranch);
    const auto code = [this](const char* table, qint64 id) {
        return docs->row(table, id)["code"].get<QString>();
    };
    // The count comes first although it was made later, as counts go before transfers. The two
    // transfers follow in the order they were made.
    const QList<SyncFailure> expected{
        {t.inventorySessions, code("inventory_sessions", noBranch), generic()},
        {t.stockTransfer, code("stock_transfers", noDestination), generic()},
        {t.stockTransfer, code("stock_transfers", noSource), generic()}};

    for (int run = 0; run < 2; ++run) {
        test::LogCapture log;
        EXPECT_EQ(upload().failures, expected) << "run " << run;
        for (const qint64 id : {noDestination, noSource})
            EXPECT_TRUE(log.has(QStringLiteral("SyncRepository.uploadCasherData: Failed to sync "
                                               "stock transfer %1: Its employee or branch row "
                                               "is missing")
                                    .arg(id)))
                << log.lines().join('\n').toStdString();
    }
    // ASSERT guards the reads of element 0 that follow. Only the whole transfer and the whole
    // count reached the cloud, and each row holds the id it got there.
    ASSERT_EQ(stored("stock_transfers").size(), 1u);
    EXPECT_EQ(remoteIdOf("stock_transfers", transfer), stored("stock_transfers")[0].id);
    ASSERT_EQ(stored("inventory_sessions").size(), 1u);
    EXPECT_EQ(remoteIdOf("inventory_sessions", count), stored("inventory_sessions")[0].id);
}

// A pending row that does not read (an expense whose date is garbage) is a
// failure of its own; the rest of the run goes on.
TEST_F(UploadRunTest, UnreadablePendingRowFailsItsKindOnly) {
    docs->expense();
    // Needs no WHERE, as there is one expense.
    test::await(db->execute(QStringLiteral("UPDATE expense_invoices SET expense_date = 'soon'")));
    docs->salesInvoice("41");

    const RunResult result = upload();

    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0].kind, t.expensesInvoice);
    EXPECT_EQ(result.failures[0].error, generic());
    EXPECT_EQ(stored("sales_invoices").size(), 1u);
    // The expense keeps its place among the pending rows.
    EXPECT_EQ(docs->count("expense_invoices", "remoteId IS NULL OR remoteId = 0"), 1);
}

// One document of a kind whose row does not read, beside one that does.
struct UnreadableCase {
    const char* name;
    // The kind's text in the failure, the table, its date column and its
    // cloud id column.
    QString kind;
    const char* table;
    // The column where the test writes a text that is no date.
    const char* dateColumn;
    const char* remoteColumn;
    // Makes one document and gives its id and the code the run names it by.
    std::function<std::pair<qint64, QString>(Documents&)> make;
};

QString codeOfRow(Documents& d, const char* table, qint64 id, const char* column = "code") {
    return d.row(QString::fromLatin1(table), id)[column].get<QString>();
}

// The kind texts are copied when gtest builds the parameter list, before a SetUp runs. They carry
// the language in force at that time, and the test compares them with failures made under English.
std::vector<UnreadableCase> unreadableCases() {
    return {
        {"expense", t.expensesInvoice, "expense_invoices", "expense_date", "remoteId",
         [](Documents& d) {
             const qint64 id = d.expense();
             return std::make_pair(id, codeOfRow(d, "expense_invoices", id));
         }},
        {"sales_invoice", t.salesInvoice, "sales_invoices", "creationDate", "remoteId",
         [](Documents& d) {
             // Builds the number from the rows already there, so two calls in one test differ: the
             // first gives 40, the second 41.
             const qint64 id = d.salesInvoice(QStringLiteral("4%1").arg(d.count("sales_invoices")));
             // The run names this kind by its invoiceNumber and not by its code.
             return std::make_pair(id, codeOfRow(d, "sales_invoices", id, "invoiceNumber"));
         }},
        {"session", t.salesSessions, "sessions", "start_date", "remote_id",
         [](Documents& d) {
             const qint64 id = d.session(true);
             return std::make_pair(id, codeOfRow(d, "sessions", id));
         }},
        {"inventory_count", t.inventorySessions, "inventory_sessions", "start_date",
         "remote_id",
         [](Documents& d) {
             const qint64 id = d.inventoryCount(1, true);
             return std::make_pair(id, codeOfRow(d, "inventory_sessions", id));
         }},
        {"stock_transfer", t.stockTransfer, "stock_transfers", "transfer_date", "remote_id",
         [](Documents& d) {
             const qint64 id = d.transfer(1, true);
             return std::make_pair(id, codeOfRow(d, "stock_transfers", id));
         }},
    };
}

class UnreadableRowTest : public UploadRunTest,
                          public ::testing::WithParamInterface<UnreadableCase> {};

// The row that does not read is its own failure, named by its code, on
// every run; its kind's other document uploads and it stays pending.
TEST_P(UnreadableRowTest, FailsOnlyItselfByItsCodeWhileTheOthersOfItsKindUpload) {
    const UnreadableCase& c = GetParam();
    // Two of the same kind: the first is broken below, the second must still upload.
    const auto [broken, code] = c.make(*docs);
    const auto [fine, fineCode] = c.make(*docs);
    // The id in the WHERE keeps the second document readable.
    test::await(db->execute(QStringLiteral("UPDATE %1 SET %2 = 'soon' WHERE id = ?")
                                .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.dateColumn)),
                            {broken}));

    // In the second run the other document is already up, and the broken one fails the same way.
    for (int run = 0; run < 2; ++run) {
        test::LogCapture log;
        const RunResult result = upload();
        EXPECT_EQ(result.failures, (QList<SyncFailure>{{c.kind, code, generic()}})) << "run " << run;
        // The log keeps the reader's reason with the row's id.
        EXPECT_TRUE(log.lines().join('\n').contains(QString::number(broken) +
                                                    QStringLiteral(": It does not read: ")))
            << log.lines().join('\n').toStdString();
    }
    const QString table = QString::fromLatin1(c.table);
    // After two runs the broken row still has no cloud id, and the other one has.
    EXPECT_TRUE(notSent(remoteIdOf(table, broken, c.remoteColumn)));
    EXPECT_FALSE(notSent(remoteIdOf(table, fine, c.remoteColumn))) << fineCode.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableRowTest, ::testing::ValuesIn(unreadableCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A failing opening read ends the run as a whole.
TEST_F(UploadRunTest, FailingPendingReadEndsTheRun) {
    docs->salesInvoice("41");
    // Removes the table of a kind that has no documents here, so it is the read itself that fails
    // and not a row in it.
    test::await(db->execute(QStringLiteral("DROP TABLE offers_invoices")));

    auto guard = gate.tryEnter();
    // The read error leaves the call as an exception and not as an entry in the list of failures.
    EXPECT_ANY_THROW(test::await(repository->uploadCasherData(*guard, {})));
    // The invoice is pending and its table is intact, yet it is not sent once the opening read has
    // failed.
    EXPECT_TRUE(server.requestsTo("POST", "/mobile/sales-invoice/create").empty());
}

}  // namespace
}  // namespace upload
