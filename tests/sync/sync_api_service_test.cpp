/*
 * Drives the sync API service over HTTP against a fake cloud server and checks both what is sent
 * and how answers are read. A test either lets the fake server answer from its tenant data or
 * first plants a fixed answer for one method and path, then awaits the service call and looks at
 * the result, the error text, the recorded requests or the captured log. Parameterised tables
 * cover malformed answers, accepted statuses, refusals and id reading. The invoice body builders
 * are static, so their tests inspect the JSON directly without sending it.
 */
#include "app/services/api/sync_api_service.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "app/data/api/exceptions.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/inventory_session_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/services/sync/download_page.h"
#include "cloud/cloud_fixture.h"

namespace {

using fake_cloud::FaultRule;

// Returns the keys in iteration order, which lets a test pin the order of a body as well as its
// content. The expected lists are not alphabetical, so these checks hold only while Json keeps
// insertion order.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// No time zone is given, so Qt takes the value as local time. Seconds and milliseconds are zero,
// which is why the expected texts end in ":00.000".
QDateTime local(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// A variable priced differently under two price types, so that a line priced
// under the wrong key shows.
ProductVariableModel pricedVariable() {
    ProductVariableModel variable;
    variable.id = 31;
    variable.productId = 30;
    variable.isTaxable = true;
    variable.tax = 15;
    variable.minPrice = 1;
    VariablePriceDetail retail;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    // 10 here against 8 for wholesale. Keep the two apart: equal prices would hide a line that was
    // priced under the wrong key.
    retail.priceWithOutAnyTax = 10;
    VariablePriceDetail wholesale;
    wholesale.key = QStringLiteral("wholesale");
    wholesale.priceWithOutAnyTax = 8;
    variable.priceDetails = {retail, wholesale};
    return variable;
}

// Two lines made here differ only in local id and price key. Product, variable and quantity are
// fixed, so a difference in their prices can come only from the key.
CashierCartItem line(qint64 localId, const QString& key) {
    CashierCartItem item;
    item.localId = localId;
    item.productId = 30;
    item.varId = 31;
    item.quantity = 2;
    item.variable = pricedVariable();
    item.priceTypeKey = key;
    return item;
}

// Has an end date and an end balance but no remote id. A test that wants the close request to go
// out must set `remoteId` itself.
SessionModel closedSession() {
    SessionModel session;
    session.id = 4;
    session.code = QStringLiteral("S-0004");
    session.branch.id = 1;
    session.employee.id = 7;
    session.employee.type = QStringLiteral("cashier");
    session.startBalance = Num(qint64{50});
    session.startDate = local(2025, 3, 5, 9, 0);
    session.endDate = local(2025, 3, 5, 17, 30);
    session.endBalance = Num(120.5);
    return session;
}

// Leaves client, discount and order type unset, so tests add just the part they check. The
// wholesale line comes first and the retail line, the default price type, second.
CashierInvoiceModel order() {
    CashierInvoiceModel o;
    o.code = QStringLiteral("C-0012");
    o.invoiceNumber = QStringLiteral("12");
    o.openAt = local(2025, 3, 5, 10, 15);
    o.branchId = 1;
    o.creatorEmployeeId = 7;
    SelectedPaymentMethod cash;
    cash.model.id = 3;
    cash.amount = Num(23.0);
    o.paymentMethods = {cash};
    o.items = {line(1, QStringLiteral("wholesale")), line(2, QStringLiteral("retail"))};
    return o;
}

class SyncApiTest : public test::CloudTest {
protected:
    // The base fixture must be up before the device is enrolled, and the client is built last,
    // once enrolment is done. The fixture and the service share ownership of that client.
    void SetUp() override {
        CloudTest::SetUp();
        enrolDevice();
        client = std::make_shared<DioClient>(fastOptions());
        service = std::make_shared<SyncApiService>(client);
    }
    // Plants an answer for one method and path in place of the server's own. Tests that make two
    // calls plant it again before the second one.
    void answerWith(const QByteArray& method, const QString& path, int status,
                    const QByteArray& body, const QByteArray& contentType = "application/json") {
        server.addFault(FaultRule::answer(method, path, status, body, contentType, 1));
    }
    // The JSON body of the only request to a path.
    Json onlyBody(const QString& path) {
        const auto sent = server.requestsTo("POST", path);
        // An EXPECT is used because the ASSERT macros can't be used in a function that returns a
        // value. The test therefore goes on after a failure, and the check below returns a null
        // Json instead of reading a request that isn't there.
        EXPECT_EQ(sent.size(), 1u);
        if (sent.size() != 1 || !sent[0].json) return Json();
        return *sent[0].json;
    }
    QString generic() const { return t.main.somethingErrorTryAgain; }

    std::shared_ptr<DioClient> client;
    std::shared_ptr<SyncApiService> service;
};

// Awaits the task, drops its result and turns an API failure into its message, so success and
// failure can be compared as plain strings. Only ApiExceptionMessage is caught: an exception of an
// unrelated type leaves this function and fails the test, so it can't pass for an expected
// refusal.
template <typename T>
QString apiFailureOf(QCoro::Task<T> task) {
    try {
        test::await(std::move(task));
    } catch (const ApiExceptionMessage& e) {
        return e.message;
    }
    return QStringLiteral("<no failure>");
}

// ---- download reads ----

TEST_F(SyncApiTest, CountsSendLastUpdatedOnlyWhenGiven) {
    const Json first = test::await(service->getTotalCounts(
        {QStringLiteral("branches"), QStringLiteral("employees")}, std::nullopt));
    EXPECT_EQ(keysOf(first["counters"]), (std::vector<std::string>{"branches", "employees"}));
    EXPECT_EQ(first["counters"]["branches"], 2);
    EXPECT_EQ(first["counters"]["employees"], Json(server.tenant().employees.size()));

    test::await(service->getTotalCounts({QStringLiteral("branches")}, local(2025, 3, 5, 15, 0)));
    // Both calls above are recorded under this path in the order they were made. The first query
    // is compared as a whole list, which proves that `last_updated` is absent and not merely
    // empty.
    const auto sent = server.requestsTo("GET", QStringLiteral("/mobile/get-all-count"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].query,
              (QList<QPair<QString, QString>>{
                  {QStringLiteral("tables"), QStringLiteral("branches,employees")}}));
    EXPECT_EQ(sent[1].queryValue(QStringLiteral("last_updated")),
              QStringLiteral("2025-03-05T15:00:00.000"));
}

TEST_F(SyncApiTest, PagesAreCountedFromOneWithLimitHundred) {
    auto& brands = server.tenant().masterTables["brands"];
    brands.clear();
    // With a limit of 100, the 150 rows split into ids 1 to 100 on page 1 and 101 to 150 on page
    // 2. Page 3 lies past the end and must read as an empty list, not as a failure.
    for (int i = 1; i <= 150; ++i) brands.push_back(Json{{"id", i}, {"name", "b"}});
    const auto page1 =
        test::await(service->getTableData(QStringLiteral("brands"), 1, std::nullopt));
    const auto page2 =
        test::await(service->getTableData(QStringLiteral("brands"), 2, std::nullopt));
    const auto page3 =
        test::await(service->getTableData(QStringLiteral("brands"), 3, std::nullopt));
    ASSERT_EQ(page1.size(), 100u);
    EXPECT_EQ(page1.front()["id"], 1);
    ASSERT_EQ(page2.size(), 50u);
    EXPECT_EQ(page2.front()["id"], 101);
    EXPECT_TRUE(page3.empty());
    const auto sent = server.requestsTo("GET", QStringLiteral("/mobile/get-pagination"));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("limit")), QStringLiteral("100"));
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("last_updated")), std::nullopt);
}

TEST_F(SyncApiTest, IncrementalReadsOnlyRowsChangedSinceTheTime) {
    auto& units = server.tenant().masterTables["units"];
    // The limit is 15:00 local, with local time three hours ahead of UTC. Row 1 is at 14:00 local
    // and drops out, row 2 is at 16:00, and row 3 at 12:30 UTC is 15:30 local, so 2 and 3 remain.
    // Comparing the texts without converting zones would lose row 3, and a different zone in the
    // test process would shift the result.
    units = {Json{{"id", 1}, {"updated_at", "2025-03-05T11:00:00.000000Z"}},  // 14:00 local
             Json{{"id", 2}, {"updated_at", "2025-03-05T16:00:00.000"}},      // local
             Json{{"id", 3}, {"updated_at", "2025-03-05T12:30:00.000000Z"}}};
    const QDateTime since = local(2025, 3, 5, 15, 0);
    const Json counts = test::await(service->getTotalCounts({QStringLiteral("units")}, since));
    EXPECT_EQ(counts["counters"]["units"], 2);
    // The count and the page must apply the same limit: two rows counted, two rows read.
    const auto rows = test::await(service->getTableData(QStringLiteral("units"), 1, since));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], 2);
    EXPECT_EQ(rows[1]["id"], 3);
}

TEST_F(SyncApiTest, EmployeesArriveWithDigestsNeverSeedPasswords) {
    const auto rows =
        test::await(service->getTableData(QStringLiteral("employees"), 1, std::nullopt));
    ASSERT_EQ(rows.size(), server.tenant().employees.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& seed = server.tenant().employees[i];
        // The expected digest is computed by the tenant from the seed password. The second check
        // would catch a digest function that handed its input back unchanged.
        EXPECT_EQ(rows[i]["password"], server.tenant().digest(seed.password).toStdString());
        EXPECT_NE(rows[i]["password"], seed.password.toStdString());
    }
}

// One success answer with a broken shape. Several bodies carry the text "secret-digest" as a
// marker, which the test then looks for in the log.
struct MalformedCase {
    const char* name;
    bool page;  // the page read, else the counts
    const char* body;
};

class MalformedAnswerTest : public SyncApiTest,
                            public ::testing::WithParamInterface<MalformedCase> {};

// A success in the wrong shape is a typed failure with the generic text, and
// the log names the path but never the rows (employees carry digests).
TEST_P(MalformedAnswerTest, IsATypedFailureLoggedWithThePathOnly) {
    const MalformedCase& c = GetParam();
    const QString path =
        c.page ? QStringLiteral("/mobile/get-pagination") : QStringLiteral("/mobile/get-all-count");
    // The status is 200, so the failure can come only from the shape of the body and not from the
    // status check.
    answerWith("GET", path, 200, c.body);
    // Must exist before the call, since the lines under test are written while the answer is being
    // read.
    test::LogCapture log;
    const QString failure =
        c.page ? apiFailureOf(service->getTableData(QStringLiteral("branches"), 1, std::nullopt))
               : apiFailureOf(service->getTotalCounts({QStringLiteral("branches")}, std::nullopt));
    EXPECT_EQ(failure, generic());
    const QString all = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(path)) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("secret-digest"))) << all.toStdString();
}

// The cases break the answer at different depths: `data` missing or of the wrong type, `items`
// missing or not a list, and a row that isn't an object. PageRowNotObject puts a good row first,
// so checking only the first row would not be enough.
INSTANTIATE_TEST_SUITE_P(
    Answers, MalformedAnswerTest,
    ::testing::Values(
        MalformedCase{"CountsDataList", false, R"({"data":[{"password":"secret-digest"}]})"},
        MalformedCase{"CountsNoData", false, R"({"message":"ok"})"},
        MalformedCase{"CountsDataText", false, R"({"data":"secret-digest"})"},
        MalformedCase{"PageNoItems", true, R"({"data":{}})"},
        MalformedCase{"PageItemsObject", true,
                      R"({"data":{"items":{"password":"secret-digest"}}})"},
        MalformedCase{"PageDataList", true, R"({"data":[]})"},
        MalformedCase{"PageRowNotObject", true,
                      R"({"data":{"items":[{"id":1,"password":"secret-digest"},"x"]}})"},
        MalformedCase{"PageRowNull", true, R"({"data":{"items":[null]}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the download's own page reader ----

struct PageAnswerCase {
    const char* name;
    int status;
    const char* contentType;
    const char* body;
};

class PageReaderParityTest : public SyncApiTest,
                             public ::testing::WithParamInterface<PageAnswerCase> {
protected:
    // The failure's type and text, or the rows read.
    template <typename T>
    std::string outcomeOf(QCoro::Task<T> task) {
        // Folds a read into one string so that the two readers, which return different types, can
        // be compared directly. Two rows give "rows 2" from either of them.
        try {
            const T rows = test::await(std::move(task));
            // The tree reader returns a vector of Json and the page reader a type that counts with
            // `rows()`. The branch has to be `if constexpr`, because the call for the other type
            // would not compile.
            if constexpr (std::is_same_v<T, std::vector<Json>>)
                return "rows " + std::to_string(rows.size());
            else
                return "rows " + std::to_string(rows.rows());
        } catch (const ApiException& e) {
            // Caught by reference to the base class, so the exception isn't sliced and keeps its
            // thrown type. The spelling of the type name depends on the compiler, which does no
            // harm because it is compared only with another name from the same build.
            return std::string(typeid(e).name()) + ": " + e.text().toStdString();
        }
    }
};

// Every answer fails, or reads, as the tree reader of the other answers
// makes it: the same exception type and text, and a log that names the path
// but never the rows.
TEST_P(PageReaderParityTest, FailsAndReadsAsTheTreeReader) {
    const PageAnswerCase& c = GetParam();
    const QString path = QStringLiteral("/mobile/get-pagination");
    answerWith("GET", path, c.status, c.body, c.contentType);
    const std::string byTree =
        outcomeOf(service->getTableData(QStringLiteral("branches"), 1, std::nullopt));
    // The same answer is planted again, so that both readers are fed identical bytes, status and
    // content type.
    answerWith("GET", path, c.status, c.body, c.contentType);
    // Starts after the tree read, so the log check below covers only what the page reader writes.
    test::LogCapture log;
    // The password column is asked for on purpose: the reader then has the marker among its wanted
    // values and must still keep it out of the log.
    const auto columns = std::make_shared<const master_data::PageColumns>(
        std::vector<std::string>{"id", "password"});
    const std::string byPage =
        outcomeOf(service->getTablePage(QStringLiteral("branches"), 1, std::nullopt, columns));
    EXPECT_EQ(byPage, byTree);
    const QString all = log.lines().join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("secret-digest"))) << all.toStdString();
}

// Rows leaves the password out of its second row, so a missing column must not change the row
// count. CutShort ends before its brackets are closed. NumberPastAReal uses 1e999, beyond the
// largest double of about 1.8e308. The remaining cases cover an empty body, another content type
// and refusals with and without readable JSON.
INSTANTIATE_TEST_SUITE_P(
    Answers, PageReaderParityTest,
    ::testing::Values(
        PageAnswerCase{"Rows", 200, "application/json",
                       R"({"data":{"items":[{"id":1,"password":"secret-digest"},{"id":2}]}})"},
        PageAnswerCase{"NoItems", 200, "application/json", R"({"data":{}})"},
        PageAnswerCase{"RowNotObject", 200, "application/json",
                       R"({"data":{"items":[{"id":1,"password":"secret-digest"},"x"]}})"},
        PageAnswerCase{"CutShort", 200, "application/json",
                       R"({"data":{"items":[{"id":1,"password":"secret-digest"})"},
        PageAnswerCase{"NumberPastAReal", 200, "application/json",
                       R"({"data":{"items":[{"id":1e999,"password":"secret-digest"}]}})"},
        PageAnswerCase{"Empty", 200, "application/json", ""},
        PageAnswerCase{"NotJsonType", 200, "text/html", "<html>secret-digest</html>"},
        PageAnswerCase{"Refused", 422, "application/json", R"({"message":"Bad page"})"},
        PageAnswerCase{"RefusedUnreadable", 422, "application/json", R"({"message":)"},
        PageAnswerCase{"ServerError", 500, "application/json", R"({"message":"down"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- accepted statuses ----

enum class Op {
    counts,
    page,
    createSession,
    closeSession,
    cashierInvoice,
    cashierReturn,
    purchase,
    purchaseReturn,
    sales,
    quotation,
    expense,
    countCreate,
    countItems,
    countClose,
    transferCreate,
    transferItems,
    transferSubmit,
};

// Runs one operation; the models carry what it needs to send.
QCoro::Task<> run(SyncApiService* service, Op op) {
    // This is a coroutine, so the models below live in its frame and stay valid while a call is
    // suspended. The service is only borrowed through the pointer, and the caller must keep it
    // alive until the task has finished.
    InventorySessionModel count;
    count.code = QStringLiteral("IC-1");
    count.startDate = local(2025, 3, 5, 9, 0);
    count.endDate = local(2025, 3, 5, 23, 59);
    // The 9 here and in the calls below has to match the paths ending in "/9" in the case table.
    // Otherwise the planted answer would not meet the request.
    count.remoteId = 9;
    StockTransferModel transfer;
    transfer.code = QStringLiteral("ST-1");
    transfer.transferDate = local(2025, 3, 5, 9, 0);
    transfer.remoteId = 9;
    const QStringList tables{QStringLiteral("units")};
    // Stays empty, so the two reads run without a time limit.
    const std::optional<QDateTime> never;
    const QList<InventorySessionItemModel> counted;
    const QList<StockTransferItemModel> moved;
    // Default models are enough from here on, since the planted answer doesn't depend on what is
    // sent. The two empty item lists above must still lead to a request, or the refusals would
    // never be seen.
    const CashierReturnInvoiceModel returned;
    const PurchaseInvoiceModel purchase;
    const PurchaseReturnInvoicesModel purchaseReturn;
    const SalesInvoiceModel sale;
    const OffersInvoiceModel quotation;
    const ExpenseInvoiceModel expense;
    switch (op) {
        case Op::counts: co_await service->getTotalCounts(tables, never); break;
        case Op::page: co_await service->getTableData(tables.front(), 1, never); break;
        case Op::createSession: co_await service->createSession(closedSession()); break;
        // The braces give `session` its own scope, without which the later case labels would jump
        // past its initialisation. The remote id is needed because a close without one sends
        // nothing.
        case Op::closeSession: {
            SessionModel session = closedSession();
            session.remoteId = 9;
            co_await service->closeSession(session);
            break;
        }
        case Op::cashierInvoice: co_await service->createCashierInvoice(order(), 9); break;
        case Op::cashierReturn: co_await service->createCashierReturnInvoice(returned, 9); break;
        case Op::purchase: co_await service->createSupplierInvoice(purchase); break;
        case Op::purchaseReturn: co_await service->createSupplierCreditNote(purchaseReturn); break;
        case Op::sales: co_await service->createSalesInvoice(sale); break;
        case Op::quotation: co_await service->createQuotation(quotation); break;
        case Op::expense: co_await service->createExpenseInvoice(expense); break;
        case Op::countCreate: co_await service->createInventorySession(count); break;
        case Op::countItems: co_await service->addInventorySessionItems(9, counted); break;
        case Op::countClose: co_await service->closeInventorySession(count); break;
        case Op::transferCreate: co_await service->createStockTransfer(transfer); break;
        case Op::transferItems: co_await service->addStockTransferItems(9, moved); break;
        case Op::transferSubmit: co_await service->submitStockTransfer(transfer); break;
    }
}

// Ties an operation to the request it must make. If method or path is wrong, the planted answer
// isn't used and the expected texts don't appear. 200 is accepted throughout, so the table records
// only whether 201 is accepted too.
struct StatusCase {
    const char* name;
    Op op;
    const char* method;
    const char* path;
    bool accepts201;
};

class AcceptedStatusTest : public SyncApiTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(AcceptedStatusTest, AcceptsExactlyItsStatuses) {
    const StatusCase& c = GetParam();
    // One body that suits the different readers: `id` for the creates, `counters` for the counts
    // and `items` for the page. With it, a failure at 200 or 201 points to the status and not to
    // the shape.
    const QByteArray ok = R"({"data":{"id":15,"counters":{},"items":[]}})";
    for (int status : {200, 201, 202, 400, 404, 422}) {
        SCOPED_TRACE(status);
        // Drops an answer that an earlier pass may have left unused, so a status is never tested
        // against the previous one's body.
        server.clearFaults();
        answerWith(c.method, QString::fromLatin1(c.path), status,
                   status == 200 || status == 201 ? ok : R"({"message":"Refused here"})");
        // 202 is in the list to show that the rule is not "anything in the 200 range": it counts
        // as a refusal, and its message is passed on like that of a 400.
        const bool accepted = status == 200 || (status == 201 && c.accepts201);
        const QString failure = apiFailureOf(run(service.get(), c.op));
        if (accepted) {
            EXPECT_EQ(failure, QStringLiteral("<no failure>"));
        } else if (status == 201) {
            // A refused success carries no message: the generic text.
            EXPECT_EQ(failure, generic());
        } else {
            EXPECT_EQ(failure, QStringLiteral("Refused here"));
        }
    }
}

// The two reads and the closing of a session or a count take 200 alone. `createSession` does so as
// well, unlike the other creates, while submitting a transfer also takes 201. Don't fold these
// into one rule per kind of operation.
INSTANTIATE_TEST_SUITE_P(
    Operations, AcceptedStatusTest,
    ::testing::Values(
        StatusCase{"counts", Op::counts, "GET", "/mobile/get-all-count", false},
        StatusCase{"page", Op::page, "GET", "/mobile/get-pagination", false},
        StatusCase{"createSession", Op::createSession, "POST", "/mobile/session/create", false},
        StatusCase{"closeSession", Op::closeSession, "POST", "/mobile/session/close/9", false},
        StatusCase{"cashierInvoice", Op::cashierInvoice, "POST", "/mobile/cashier-invoice/create",
                   true},
        StatusCase{"cashierReturn", Op::cashierReturn, "POST",
                   "/mobile/cashier-return-invoice/create", true},
        StatusCase{"purchase", Op::purchase, "POST", "/mobile/purchase-invoice/create", true},
        StatusCase{"purchaseReturn", Op::purchaseReturn, "POST",
                   "/mobile/purchase-return-invoice/create", true},
        StatusCase{"sales", Op::sales, "POST", "/mobile/sales-invoice/create", true},
        StatusCase{"quotation", Op::quotation, "POST", "/mobile/offer-invoice/create", true},
        StatusCase{"expense", Op::expense, "POST", "/mobile/expense/create", true},
        StatusCase{"countCreate", Op::countCreate, "POST", "/mobile/inventory-session/create",
                   true},
        StatusCase{"countItems", Op::countItems, "POST", "/mobile/inventory-session/add-items/9",
                   true},
        StatusCase{"countClose", Op::countClose, "POST", "/mobile/inventory-session/close/9",
                   false},
        StatusCase{"transferCreate", Op::transferCreate, "POST", "/mobile/stock-transfer/create",
                   true},
        StatusCase{"transferItems", Op::transferItems, "POST", "/mobile/stock-transfer/add-items/9",
                   true},
        StatusCase{"transferSubmit", Op::transferSubmit, "POST", "/mobile/stock-transfer/submit/9",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// `generic` tells which text is expected: the fallback when true, the server's "Rejected" when
// false.
struct RefusalCase {
    const char* name;
    const char* body;
    const char* contentType;
    bool generic;
};

class RefusedAnswerTest : public SyncApiTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedAnswerTest, GivesTheTextMessageElseTheGenericText) {
    const RefusalCase& c = GetParam();
    answerWith("POST", QStringLiteral("/mobile/expense/create"), 422, c.body, c.contentType);
    const QString failure = apiFailureOf(service->createExpenseInvoice(ExpenseInvoiceModel{}));
    EXPECT_EQ(failure, c.generic ? generic() : QStringLiteral("Rejected"));
}

// The server's text is used only if the body is a JSON object whose `message` is a string.
// ListBody has the right word but no such key, and the number 422 isn't turned into text.
// BrokenJson stops inside the string, and its fragment "Rej" must not reach the user.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RefusedAnswerTest,
    ::testing::Values(RefusalCase{"TextMessage", R"({"message":"Rejected"})", "application/json",
                                  false},
                      RefusalCase{"Html", "<html>Rejected</html>", "text/html", true},
                      RefusalCase{"NumberMessage", R"({"message":422})", "application/json", true},
                      RefusalCase{"ListBody", R"(["Rejected"])", "application/json", true},
                      RefusalCase{"BrokenJson", R"({"message":"Rej)", "application/json", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- results ----

struct IdCase {
    const char* name;
    const char* body;
    qint64 id;
};

class CreateIdTest : public SyncApiTest, public ::testing::WithParamInterface<IdCase> {};

// An accepted answer without a usable id gives 0 and doesn't throw, so a caller can't take a
// normal return as proof that an id arrived.
TEST_P(CreateIdTest, ReadsTheIdLeniently) {
    answerWith("POST", QStringLiteral("/mobile/sales-invoice/create"), 201, GetParam().body);
    EXPECT_EQ(test::await(service->createSalesInvoice(SalesInvoiceModel{})), GetParam().id);
}

// Text "15" and integer 15 both give 15, but the real 15.0 gives 0: it isn't rounded or converted.
// A list or a missing `data` also ends at 0.
INSTANTIATE_TEST_SUITE_P(Answers, CreateIdTest,
                         ::testing::Values(IdCase{"Text", R"({"data":{"id":"15"}})", 15},
                                           IdCase{"Integer", R"({"data":{"id":15}})", 15},
                                           IdCase{"Real", R"({"data":{"id":15.0}})", 0},
                                           IdCase{"Empty", R"({"data":{}})", 0},
                                           IdCase{"DataList", R"({"data":[15]})", 0},
                                           IdCase{"NoData", R"({"message":"ok"})", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class TransferIdTest : public SyncApiTest, public ::testing::WithParamInterface<IdCase> {};

// Transfers look at `remote_id` before `id`, so an answer with 7 and 3 gives 7.
TEST_P(TransferIdTest, PrefersRemoteIdThenId) {
    answerWith("POST", QStringLiteral("/mobile/stock-transfer/create"), 201, GetParam().body);
    StockTransferModel transfer;
    transfer.code = QStringLiteral("ST-1");
    EXPECT_EQ(test::await(service->createStockTransfer(transfer)), GetParam().id);
}

// A null `remote_id` counts as missing and falls through to `id`, giving 3. As text, "7" is still
// read as a number and wins over `id`.
INSTANTIATE_TEST_SUITE_P(
    Answers, TransferIdTest,
    ::testing::Values(IdCase{"Both", R"({"data":{"remote_id":7,"id":3}})", 7},
                      IdCase{"OnlyId", R"({"data":{"id":3}})", 3},
                      IdCase{"NullRemote", R"({"data":{"remote_id":null,"id":3}})", 3},
                      IdCase{"TextRemote", R"({"data":{"remote_id":"7","id":3}})", 7}),
    [](const auto& info) { return std::string(info.param.name); });

// A null `data` becomes an empty object, so a caller can look up keys without first testing for
// null. The second answer shows that a real object comes through with its fields.
TEST_F(SyncApiTest, CashierInvoiceAnswerWithoutDataIsAnEmptyObject) {
    answerWith("POST", QStringLiteral("/mobile/cashier-invoice/create"), 201, R"({"data":null})");
    EXPECT_EQ(test::await(service->createCashierInvoice(order(), 9)), Json::object());
    answerWith("POST", QStringLiteral("/mobile/cashier-invoice/create"), 201,
               R"({"data":{"id":4,"code":"C-0012"}})");
    EXPECT_EQ(test::await(service->createCashierInvoice(order(), 9))["id"], 4);
}

// ---- bodies ----

TEST_F(SyncApiTest, SessionBodiesInTheirOrder) {
    // No answer is planted here: the fake server handles the create itself, and the id it gives
    // out is used for the close request below.
    const qint64 id = test::await(service->createSession(closedSession()));
    EXPECT_GT(id, 0);
    const Json created = onlyBody(QStringLiteral("/mobile/session/create"));
    EXPECT_EQ(keysOf(created), (std::vector<std::string>{"code", "branch_id", "employee_id",
                                                         "start_balance", "start_date", "type"}));
    EXPECT_EQ(created["code"], "S-0004");
    EXPECT_EQ(created["employee_id"], 7);
    EXPECT_EQ(created["start_date"], "2025-03-05T09:00:00.000");
    EXPECT_EQ(created["type"], "cashier");

    SessionModel session = closedSession();
    session.remoteId = id;
    EXPECT_TRUE(test::await(service->closeSession(session)));
    const Json closed = onlyBody(QStringLiteral("/mobile/session/close/%1").arg(id));
    // Compared as a whole, so a further field in the close body would fail the test. The start
    // values set in `closedSession` must not be sent again.
    EXPECT_EQ(closed, (Json{{"end_balance", 120.5}, {"end_date", "2025-03-05T17:30:00.000"}}));
}

// Each model here lacks something its request needs: the remote id for the path or the end date
// for the body. The service answers false without throwing, and the caller has to check for that.
TEST_F(SyncApiTest, CloseWithoutRemoteIdOrEndSendsNothing) {
    SessionModel noRemote = closedSession();
    SessionModel open = closedSession();
    open.remoteId = 9;
    open.endDate.reset();
    EXPECT_FALSE(test::await(service->closeSession(noRemote)));
    EXPECT_FALSE(test::await(service->closeSession(open)));
    InventorySessionModel count;
    count.endDate = local(2025, 3, 5, 23, 59);
    EXPECT_FALSE(test::await(service->closeInventorySession(count)));
    // The remote id is filled in before the end date is removed, so this second try fails for the
    // missing date alone.
    count.remoteId = 9;
    count.endDate.reset();
    EXPECT_FALSE(test::await(service->closeInventorySession(count)));
    EXPECT_FALSE(test::await(service->submitStockTransfer(StockTransferModel{})));
    // Looks at the whole request list, not at one path. It therefore also relies on the enrolment
    // in SetUp leaving no entry there.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncApiTest, CashierOrderBodyKeysAndPrices) {
    CashierInvoiceModel o = order();
    ClientModel client;
    client.id = 12;
    o.client = client;
    // The session id is a separate argument and not read from the invoice, so the 44 can only have
    // come from here.
    const Json body = SyncApiService::cashierInvoiceBody(o, 44);
    EXPECT_EQ(keysOf(body),
              (std::vector<std::string>{"code", "open_at", "branch_id", "employee_id", "session_id",
                                        "client_id", "order_type_id", "payment_methods", "items"}));
    EXPECT_EQ(body["session_id"], 44);
    // The client id is sent as text although the model holds a number. The order type is sent as
    // an explicit null, so its key must stay in the body even without a value.
    EXPECT_EQ(body["client_id"], "12");
    EXPECT_TRUE(body["order_type_id"].is_null());
    EXPECT_EQ(body["open_at"], "2025-03-05T10:15:00.000");
    EXPECT_EQ(body["payment_methods"], (Json::array({Json{{"id", 3}, {"amount", 23.0}}})));
    ASSERT_EQ(body["items"].size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Json& item = body["items"][i];
        EXPECT_EQ(keysOf(item),
                  (std::vector<std::string>{"local_id", "product_id", "product_variable_id",
                                            "quantity", "price_with_out_tax", "price_tax",
                                            "price_tobacco_tax", "total_price"}));
        const CashierCartItem& l = o.items[int(i)];
        // The expectation comes from the model's own price lookup, so it would still hold if that
        // lookup ignored the key. The comparison of the two totals after the loop closes that gap.
        const PriceDetailsModel price = l.variable.priceByKey(*l.priceTypeKey);
        EXPECT_EQ(item["local_id"], QString::number(l.localId).toStdString());
        EXPECT_DOUBLE_EQ(item["price_with_out_tax"].get<double>(), price.priceWithOutTax);
        EXPECT_DOUBLE_EQ(item["price_tax"].get<double>(), price.priceTax);
        EXPECT_DOUBLE_EQ(item["total_price"].get<double>(), price.totalPrice);
    }
    // The two lines were priced under their own, different keys.
    EXPECT_NE(body["items"][0]["total_price"], body["items"][1]["total_price"]);
}

struct DiscountCase {
    const char* name;
    std::optional<double> value;
    std::optional<DiscountType> type;
    const char* sentType;  // nullptr: neither key is sent
};

// Needs no server, since the body builder is static; hence the plain parameter fixture instead of
// SyncApiTest.
class DiscountBodyTest : public ::testing::TestWithParam<DiscountCase> {};

TEST_P(DiscountBodyTest, SendsTheDiscountOnlyWhenNotZero) {
    CashierInvoiceModel o = order();
    o.discountValue = GetParam().value;
    o.discountType = GetParam().type;
    const Json body = SyncApiService::cashierInvoiceBody(o, 1);
    // Returns early because the checks below look for keys that must be absent in these cases.
    if (!GetParam().sentType) {
        EXPECT_FALSE(body.contains("discount_type"));
        EXPECT_FALSE(body.contains("discount_value"));
        return;
    }
    EXPECT_EQ(body["discount_type"], GetParam().sentType);
    // Seven keys, from `code` to `order_type_id`, fill places 0 to 6, so the discount pair sits at
    // 7 and 8 and pushes the payments to 9. These places also require `client_id` to be present
    // although this order has no client.
    EXPECT_EQ(keysOf(body)[7], "discount_type");
    EXPECT_EQ(keysOf(body)[8], "discount_value");
    EXPECT_EQ(keysOf(body)[9], "payment_methods");
}

// Zero is left out even when a type is set, and a value without a type is sent as "amount". NaN
// compares unequal to 0, so it counts as a discount, and only its keys and type are checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscountBodyTest,
    ::testing::Values(DiscountCase{"Zero", 0.0, DiscountType(DiscountType::percentage), nullptr},
                      DiscountCase{"None", std::nullopt, std::nullopt, nullptr},
                      DiscountCase{"NoType", 5.0, std::nullopt, "amount"},
                      DiscountCase{"Percentage", 5.0, DiscountType(DiscountType::percentage),
                                   "percentage"},
                      DiscountCase{"Amount", 2.5, DiscountType(DiscountType::amount), "amount"},
                      DiscountCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(),
                                   std::nullopt, "amount"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncApiTest, CashierReturnBody) {
    CashierReturnInvoiceModel r;
    r.code = QStringLiteral("R-0001");
    r.originalInvoiceCode = QStringLiteral("C-0012");
    r.createdAt = local(2025, 3, 5, 11, 0);
    r.branchId = 1;
    r.creatorEmployeeId = 7;
    r.totalReturnAmount = 23;
    r.totalTaxAmount = 3;
    r.returnItems = {line(5, QStringLiteral("wholesale"))};
    // As with the order body, the session id is passed in separately; the model carries none of
    // the 44.
    const Json body = SyncApiService::cashierReturnBody(r, 44);
    EXPECT_EQ(keysOf(body),
              (std::vector<std::string>{"code", "branch_id", "employee_id", "session_id",
                                        "cashier_invoice_code", "return_date", "reason",
                                        "total_amount", "total_tax_amount", "items"}));
    // The model above sets no reason, so this is the text sent in that case.
    EXPECT_EQ(body["reason"], "other");
    EXPECT_EQ(body["return_date"], "2025-03-05T11:00:00.000");
    const Json& item = body["items"][0];
    // `unit_price` stands before the eight keys that an order line also has, and the order of
    // those is unchanged.
    EXPECT_EQ(keysOf(item),
              (std::vector<std::string>{"unit_price", "local_id", "product_id",
                                        "product_variable_id", "quantity", "price_with_out_tax",
                                        "price_tax", "price_tobacco_tax", "total_price"}));
    EXPECT_EQ(item["local_id"], "5");
    // Both are the price of one unit. The line has a quantity of 2, but the price is looked up on
    // the variable, which knows nothing of quantities, so neither value is multiplied.
    EXPECT_EQ(item["unit_price"], item["total_price"]);
    EXPECT_DOUBLE_EQ(item["total_price"].get<double>(),
                     pricedVariable().priceByKey(QStringLiteral("wholesale")).totalPrice);
}

TEST_F(SyncApiTest, CountAndTransferBodies) {
    InventorySessionModel count;
    count.code = QStringLiteral("IC-1");
    count.startDate = local(2025, 3, 5, 9, 0);
    // The id returned here becomes part of the paths for adding items and closing, so the steps
    // have to run in this order.
    const qint64 countId = test::await(service->createInventorySession(count));
    ASSERT_GT(countId, 0);
    InventorySessionItemModel counted;
    counted.productVariableId = 31;
    counted.newQuantity = Num(qint64{7});
    EXPECT_TRUE(test::await(service->addInventorySessionItems(countId, {counted})));
    const Json items =
        onlyBody(QStringLiteral("/mobile/inventory-session/add-items/%1").arg(countId));
    // The expected item is built with the model's own `toUploadJson`, so this pins the `items`
    // wrapper and not the keys inside an item.
    EXPECT_EQ(items, (Json{{"items", Json::array({counted.toUploadJson()})}}));
    count.remoteId = countId;
    count.endDate = local(2025, 3, 5, 23, 59);
    EXPECT_TRUE(test::await(service->closeInventorySession(count)));
    // Only the date is sent: 23:59 on 5 March becomes "2025-03-05". Closing a cashier session, by
    // contrast, sends the full time.
    EXPECT_EQ(onlyBody(QStringLiteral("/mobile/inventory-session/close/%1").arg(countId)),
              (Json{{"end_date", "2025-03-05"}}));

    StockTransferModel transfer;
    transfer.code = QStringLiteral("ST-1");
    transfer.transferDate = local(2025, 3, 5, 9, 0);
    // The id goes back into the same model, because submitting reads it from there and sends
    // nothing without it.
    transfer.remoteId = test::await(service->createStockTransfer(transfer));
    ASSERT_GT(*transfer.remoteId, 0);
    EXPECT_TRUE(test::await(service->submitStockTransfer(transfer)));
    const auto submit = server.requestsTo(
        "POST", QStringLiteral("/mobile/stock-transfer/submit/%1").arg(*transfer.remoteId));
    ASSERT_EQ(submit.size(), 1u);
    // The raw bytes are compared because the request must carry an empty JSON object, which is not
    // the same as an empty body.
    EXPECT_EQ(submit[0].body, QByteArray("{}"));
}

}  // namespace
