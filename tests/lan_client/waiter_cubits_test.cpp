/*
 * Drives the waiter's cubits against either the real local server or a scripted stub, all on
 * loopback in one process. A call goes from the cubit through WaiterRepository and
 * LocalClientService to the main device, and the result is read back from cubit state, recorded
 * toasts, the server log or the database. The home follows the client's state changes and events
 * by itself, so tests poll with waitUntil after a connect. Order tests init the cubit before they
 * fill the cart, because init reads the table's order and that decides whether the cart may be
 * edited.
 */
#include "app/core/i18n/locale_settings.h"
#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "app/services/local_server/lan_peer_guard.h"
#include "client_fixture.h"
#include "fake_main.h"
#include "support/fake_printing.h"

namespace lanclient {
using State = LocalClientConnectionState;

namespace {

// Tests of the real server share waiterRepository(), so an event emitted on its client reaches the
// home cubit built on it. Tests that script the main device's answers use repositoryAt() with a
// stub's port instead.
class WaiterCubitsTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // One database plays both devices: the server starts as the main
        // device, then this device becomes the waiter.
        registerWaiterServices(start());
        // The role changes only after start(), which needs the main device's role. No main address
        // is stored here, so a test that wants one calls storeMain() or connects itself.
        setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
        seedCatalogue();
    }

    // Adds to product 1 and variation 10, which the tests use as coffee without inserting them
    // here. The names matter to the search test: Cola and Coconut contain "Co" and Tea does not,
    // while all three lie in category 2.
    void seedCatalogue() {
        exec("INSERT INTO categories (id, name_ar, name_en, sort) VALUES (1, 'مشروبات', 'Drinks', 1), "
             "(2, 'بارد', 'Cold', 2)");
        exec("INSERT INTO products (id, name_ar, name_en, barcode, category_id, unit_measure_id) "
             "VALUES (2, 'كولا', 'Cola', '222', 2, 1), (3, 'جوز', 'Coconut', '333', 2, 1), "
             "(4, 'شاي', 'Tea', '444', 2, 1)");
        // Prices are bound in row order: variation 30 gets 5, 40 gets 6 and 50 gets 7.
        exec("INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en, "
             "is_taxable, price_details) VALUES (30, 2, 1, 'ع', 'R', 0, ?), (40, 3, 1, 'ع', 'R', 0, ?), "
             "(50, 4, 1, 'ع', 'R', 0, ?)",
             {priceDetails(5), priceDetails(6), priceDetails(7)});
    }

    std::shared_ptr<WaiterHomeCubit> home() {
        return std::make_shared<WaiterHomeCubit>(waiterRepository());
    }
    std::shared_ptr<WaiterOrderCubit> order(std::shared_ptr<WaiterRepository> repo = nullptr) {
        return std::make_shared<WaiterOrderCubit>(repo ? repo : waiterRepository(), config());
    }
    // Writes the address to the configuration without contacting it; a later initialize() or
    // connectToMain() without an argument picks it up. Only an IP is stored, as the port comes
    // from the client's options, which is how the same address can lead to a stub.
    void storeMain(const QString& ip) {
        test::await(config()->updateLocalConnection(
            {.mainDeviceIp = ip, .mainDeviceName = QStringLiteral("Bar")}));
    }
    TablesModel table4() {
        TablesModel t4;
        t4.id = 4;
        t4.nameAr = QStringLiteral("أ");
        t4.nameEn = QStringLiteral("A");
        t4.branchId = 1;
        return t4;
    }
    // The id must exist in the catalogue, since the optional is dereferenced unchecked. The read
    // is from this device's database, so it works with no main device connected.
    ProductModel product(qint64 id) {
        return *test::await(waiterRepository()->getProductWithVariations(1, id));
    }
    // A repository whose client talks to another peer than the fixture's.
    std::shared_ptr<WaiterRepository> repositoryAt(
        quint16 port, const std::function<void(LocalClientService::Options&)>& adjust = {}) {
        // The fixture's usual options are taken first and adjusted after, so a test names only the
        // timings it depends on.
        LocalClientService::Options options = clientOptions(port);
        if (adjust) adjust(options);
        auto client = std::make_shared<LocalClientService>(
            options, LocalClientService::registryCredentials());
        clients_.push_back(client);
        return std::make_shared<WaiterRepository>(client, find<CashierRepository>(),
                                                  find<AuthRepository>(), config(),
                                                  find<LocalDiscoveryService>());
    }

    test::ToastRecorder toasts;
};

// The space in the suffix and the match at the line's end keep other routes out: a line ending in
// "/local/tables/4/order" is not counted.
int tableFetches(const test::LogCapture& logs) {
    int n = 0;
    for (const QString& line : logs.lines())
        if (line.startsWith(QLatin1String("LocalServer:")) && line.endsWith(QLatin1String(" /local/tables")))
            ++n;
    return n;
}

// The server logs a few served requests a second and counts the rest: the
// requests counted above are all logged when they start a second of their
// own.
void awaitFreshLogSecond() {
    // The extra 50 ms carry the wait past the end of the current budget period rather than just up
    // to it.
    QTest::qWait(LanLogBudget::kPeriodMs + 50);
}

}  // namespace

TEST_F(WaiterCubitsTest, WithoutAStoredAddressTheHomeMakesNoRequest) {
    auto cubit = home();
    WaiterConnectionCubit connection(waiterRepository(), config());
    // Having no address is not an error: initialize() still finishes loading and fills in the
    // employee, and merely stays disconnected.
    test::await(cubit->initialize());
    EXPECT_FALSE(cubit->state().isConnected);
    EXPECT_FALSE(cubit->state().isLoading);
    EXPECT_EQ(cubit->state().employee->id, 2);
    EXPECT_FALSE(waiterRepository()->client().mainDeviceAddress().has_value());
    EXPECT_EQ(config()->localInstance().localConnection->role, LocalDeviceRole::waiter);
    // Grey before any attempt, red after a failed one.
    EXPECT_EQ(connection.state().connectionState, State::disconnected);
    // Another loopback address than the server's, so the attempt fails without leaving the
    // machine. The state keeps the address that was tried, for display, but the configuration must
    // not: a failed address is never stored.
    EXPECT_FALSE(test::await(connection.connect(QStringLiteral("127.0.0.3"), QStringLiteral("X"))));
    EXPECT_EQ(connection.state().connectionState, State::failed);
    EXPECT_EQ(connection.state().connectedMainIp, QStringLiteral("127.0.0.3"));
    EXPECT_TRUE(waiterRepository()->savedMainIp() == std::nullopt);
}

TEST_F(WaiterCubitsTest, ConnectingFromTheSheetStoresThePairAndTheHomeLoadsTables) {
    auto cubit = home();
    WaiterConnectionCubit connection(waiterRepository(), config());
    test::await(cubit->initialize());
    // The home is not told of this connect directly. It shares the repository with the connection
    // cubit and reacts to the client's change of state, so its tables may arrive after connect()
    // has returned.
    EXPECT_TRUE(test::await(connection.connect(QStringLiteral("127.0.0.1"), QStringLiteral("Bar"))));
    EXPECT_EQ(config()->localInstance().localConnection->mainDeviceName, QStringLiteral("Bar"));
    ASSERT_TRUE(test::waitUntil([&] { return cubit->state().tables.size() == 2; }));
    EXPECT_TRUE(cubit->state().isConnected);
    EXPECT_TRUE(cubit->state().hasActiveSession);
    EXPECT_EQ(cubit->state().session->branchId, 1);
}

TEST_F(WaiterCubitsTest, ConnectedWithoutASessionShowsNoTablesAndEventsFetchNothing) {
    // Removed before the home reads the session, so connecting succeeds while the session read
    // finds nothing open.
    exec("DELETE FROM sessions");
    storeMain(QStringLiteral("127.0.0.1"));
    auto cubit = home();
    test::LogCapture logs;
    test::await(cubit->initialize());
    EXPECT_TRUE(cubit->state().isConnected);
    EXPECT_FALSE(cubit->state().hasActiveSession);
    EXPECT_TRUE(cubit->state().tables.isEmpty());

    awaitFreshLogSecond();
    // Emitted by hand on the client, so the home gets an event without any change on the main
    // device. The absence of a fetch can only be shown by giving one time to happen, hence the
    // fixed wait rather than a poll.
    emit waiterRepository()->client().eventReceived(LocalClientEvent{QStringLiteral("order.updated")});
    QTest::qWait(100);
    EXPECT_EQ(tableFetches(logs), 0);
}

TEST_F(WaiterCubitsTest, EventsRefreshTheTablesOnlyWhileConnected) {
    auto cubit = home();
    test::LogCapture logs;
    test::await(cubit->initialize());
    ASSERT_FALSE(cubit->state().isConnected);
    // The first event comes while disconnected and must cause no request; the same home is then
    // connected and must follow a real event.
    emit waiterRepository()->client().eventReceived(LocalClientEvent{QStringLiteral("order.updated")});
    QTest::qWait(100);
    EXPECT_EQ(tableFetches(logs), 0);

    ASSERT_TRUE(test::await(waiterRepository()->connectToMain(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(test::waitUntil([&] { return cubit->state().tables.size() == 2; }));
    // The connect has already fetched tables, so the later check compares with this count and not
    // with zero.
    const int before = tableFetches(logs);
    awaitFreshLogSecond();
    // A save on the main device raises its events, which reach the home.
    test::await(waiterRepository()->saveOrder({CashierCartItem::fromJson(line(10, 1))}, 4, 2));
    // value(0) gives a default entry when the list is empty, so polling does not assert if the
    // tables are being replaced at that moment.
    ASSERT_TRUE(test::waitUntil([&] {
        return cubit->state().tables.value(0).status == TableOrderStatus::open;
    }));
    EXPECT_GT(tableFetches(logs), before);
    // An event of another type, with no expectation after it: the handler only has to cope with
    // it.
    emit waiterRepository()->client().eventReceived(LocalClientEvent{QStringLiteral("other")});
}

TEST_F(WaiterCubitsTest, TheNewerTablesWinOverAnOlderAnswerThatArrivesLast) {
    // Before the race: plain answers. Then the first request's answer
    // drips in late and the second's comes at once.
    bool racing = false;
    // Counts table requests made during the race only, so the first of them can be told from the
    // second whatever was fetched while connecting.
    int raced = 0;
    const auto tablesWith = [](const char* status) {
        return QByteArray(R"([{"table":{"id":4,"name_ar":"a","name_en":"a","branch_id":1},"status":")") +
               status + R"("}])";
    };
    test::RawHttpServer stub([&](const QByteArray&, const QByteArray& path) {
        if (path == "/local/health") return test::RawAnswer::http(200, "application/json", R"({"status":"ok"})");
        // The upgrade answer is made from the request's head, because a WebSocket accept value is
        // derived from the key the client sent.
        if (path == "/local/events") return upgradeThen({})(stub.requestHead());
        if (path == "/local/session/current")
            return test::RawAnswer::http(200, "application/json", R"({"session_id":1,"branch_id":1})");
        if (path != "/local/tables") return test::RawAnswer::http(404, "text/plain", "no");
        if (!racing) return test::RawAnswer::http(200, "application/json", tablesWith("empty"));
        if (++raced == 1) {
            const QByteArray body = tablesWith("open");
            test::RawAnswer slow;
            // The head declares the whole length at once while the body drips after it. The body
            // is 78 bytes, so at 8 bytes every 20 ms it takes ten chunks, about 200 ms, and the
            // second answer overtakes it.
            slow.bytes = test::RawAnswer::head(200, "application/json", body.size());
            slow.drip = body;
            slow.chunk = 8;
            slow.intervalMs = 20;
            return slow;
        }
        return test::RawAnswer::http(200, "application/json", tablesWith("ready"));
    });
    auto repo = repositoryAt(stub.start());
    WaiterHomeCubit cubit(repo);
    storeMain(QStringLiteral("127.0.0.1"));
    test::await(cubit.initialize());
    ASSERT_TRUE(test::waitUntil([&] { return cubit.state().tables.size() == 1; }));
    // Lets fetches still under way after the connect finish before racing is set, or one of them
    // would be taken for the older request.
    QTest::qWait(200);

    // The newer asks once the older's request has reached the main device:
    // two requests sent at once may arrive in either order on their two
    // connections.
    racing = true;
    auto older = cubit.refreshTables();
    ASSERT_TRUE(test::waitUntil([&] { return raced == 1; }));
    auto newer = cubit.refreshTables();
    // The newer is awaited first, though the older has been running since its call. Awaiting both
    // makes sure the late answer has been handled before the state is checked.
    test::await(std::move(newer));
    test::await(std::move(older));
    EXPECT_EQ(raced, 2);
    // The older answer said "open" and finished last; had it been applied, it would have replaced
    // "ready".
    EXPECT_EQ(cubit.state().tables[0].status, TableOrderStatus::ready);
}

TEST_F(WaiterCubitsTest, CartLinesMergeAndGoAndAnEmptyCartIsNotSent) {
    ASSERT_TRUE(test::await(waiterRepository()->connectToMain(QStringLiteral("127.0.0.1"))));
    auto cubit = order();
    test::await(cubit->init(1, table4(), 2));
    const ProductModel coffee = product(1);
    // The same variation at the same price type, added twice with quantity 1, must become one line
    // of 2 and not two lines.
    cubit->addVarToCart(coffee, coffee.vars[0], 1);
    cubit->addVarToCart(coffee, coffee.vars[0], 1);
    ASSERT_EQ(cubit->state().cartItems.size(), 1);
    EXPECT_EQ(cubit->state().cartItems[0].quantity, 2);
    EXPECT_EQ(cubit->state().cartItems[0].priceTypeKey, QStringLiteral("default_price"));
    // The cart has one line, at index 0, so index 5 matches nothing and is ignored. Quantity 0 on
    // the next call removes the line instead of keeping it at zero.
    cubit->updateQuantity(5, 3);
    cubit->updateQuantity(0, 0);
    EXPECT_TRUE(cubit->state().cartItems.isEmpty());

    // An empty cart is stopped before any request, with a warning rather than an error, and the
    // main device's database shows that no order was made.
    EXPECT_FALSE(test::await(cubit->sendToKitchen()));
    ASSERT_EQ(toasts.toasts.size(), 1);
    EXPECT_EQ(toasts.toasts[0].kind, ToastKind::warning);
    EXPECT_EQ(toasts.toasts[0].text, QStringLiteral("Cart is empty"));
    EXPECT_TRUE(rows("SELECT id FROM table_orders").empty());
}

TEST_F(WaiterCubitsTest, SendingSavesAndSendsThroughTheMainDevice) {
    ASSERT_TRUE(test::await(waiterRepository()->connectToMain(QStringLiteral("127.0.0.1"))));
    auto cubit = order();
    test::await(cubit->init(1, table4(), 2));
    EXPECT_TRUE(cubit->state().canEditCart());
    const ProductModel coffee = product(1);
    cubit->addVarToCart(coffee, coffee.vars[0], 2);
    // One call both saves the order and sends it to the kitchen, so the row is already past the
    // open status when it returns.
    ASSERT_TRUE(test::await(cubit->sendToKitchen()));
    EXPECT_FALSE(cubit->state().isSaving);
    EXPECT_EQ(rows("SELECT status FROM table_orders WHERE table_id = 4")[0]["status"], "sent_to_kitchen");
    EXPECT_EQ(toasts.toasts.last().text, t.waiterOrderSentToKitchen);

    // Opened again, the sent order is shown and locked.
    auto again = order();
    // A new cubit knows nothing of the first one's cart, so the line of 2 can only come from the
    // main device. The order's status is what locks it.
    test::await(again->init(1, table4(), 2));
    ASSERT_EQ(again->state().cartItems.size(), 1);
    EXPECT_EQ(again->state().cartItems[0].quantity, 2);
    EXPECT_FALSE(again->state().canEditCart());
}

// The main device takes the order but never completes the stream's upgrade:
// the waiter hears of the sent order at once, and the stream is asked for
// beside it.
TEST_F(WaiterCubitsTest, ASentOrderIsReportedWithoutWaitingForTheStream) {
    // False for the first connect, which therefore fails at the health check, and true from then
    // on, so that the client can find the main device again through the order.
    bool healthy = false;
    int upgrades = 0;
    test::RawHttpServer stub([&](const QByteArray& method, const QByteArray& path) {
        if (path == "/local/health")
            return healthy ? test::RawAnswer::http(200, "application/json", R"({"status":"ok"})")
                           : test::RawAnswer::http(500, "application/json", "{}");
        if (path == "/local/events") {
            ++upgrades;
            test::RawAnswer silent;
            // No bytes and no close: the client gets neither a handshake nor an error, and only
            // its own timeout, raised to an hour below, could end the wait.
            silent.closeAfter = false;
            return silent;
        }
        if (method == "GET") return test::RawAnswer::http(200, "application/json", "");
        return test::RawAnswer::http(200, "application/json",
                                     R"({"id":9,"table_id":4,"session_id":1,"branch_id":1,)"
                                     R"("waiter_employee_id":2,"status":"sent_to_kitchen"})");
    });
    // Whatever bounds the handshake, the order's answer must not wait for it.
    auto repo = repositoryAt(
        stub.start(), [](LocalClientService::Options& o) { o.answerHeadTimeoutMs = 3600 * 1000; });
    // Left failed: the order is what reaches the main device again.
    EXPECT_FALSE(test::await(repo->connectToMain(QStringLiteral("127.0.0.1"))));
    healthy = true;
    auto cubit = order(repo);
    test::await(cubit->init(1, table4(), 2));
    const ProductModel coffee = product(1);
    cubit->addVarToCart(coffee, coffee.vars[0], 1);

    // Filled only when sendToKitchen() has returned. Polling it gives a bounded wait, where
    // awaiting the task directly could hang for as long as the handshake does.
    std::optional<bool> sent;
    // The coroutine reaches its captures through this lambda object, so the lambda is kept in a
    // named variable that outlives the task instead of being called as a temporary.
    const auto send = [&]() -> QCoro::Task<> { sent = co_await cubit->sendToKitchen(); };
    auto sending = send();
    ASSERT_TRUE(test::waitUntil([&] { return sent.has_value(); }));
    EXPECT_TRUE(*sent);
    EXPECT_FALSE(cubit->state().isSaving);
    ASSERT_FALSE(toasts.toasts.isEmpty());
    EXPECT_EQ(toasts.toasts.last().kind, ToastKind::success);
    EXPECT_EQ(toasts.toasts.last().text, t.waiterOrderSentToKitchen);
    EXPECT_TRUE(test::waitUntil([&] { return upgrades == 1; }));
    // The order's success does not count as a connection: with the upgrade unanswered, the state
    // stays as the first attempt left it.
    EXPECT_EQ(repo->client().state(), State::failed);
    test::await(std::move(sending));
}

// One way in which sending fails, with the toast the waiter must see for it.
struct SendFailure {
    const char* name;
    int saveStatus;  // 0: the main device is gone
    QByteArray body;
    QString toast;
};

// The interface adds the parameter to a fixture that has none, so these cases run with the same
// seeded catalogue and roles.
class WaiterSendFailures : public WaiterCubitsTest,
                           public ::testing::WithParamInterface<SendFailure> {};

TEST_P(WaiterSendFailures, EndSavingAndSayWhy) {
    const SendFailure c = GetParam();
    test::RawHttpServer stub([&](const QByteArray& method, const QByteArray& path) {
        if (path == "/local/health") return test::RawAnswer::http(200, "application/json", R"({"status":"ok"})");
        // An empty body with status 200 means that the table has no order. A failed read would
        // lock the cart, and the test would then not get as far as sending.
        if (method == "GET") return test::RawAnswer::http(200, "application/json", "");
        return test::RawAnswer::http(c.saveStatus, "application/json", c.body);
    });
    const quint16 port = stub.start();
    // Status 0 uses the real server, as that one can be shut down in the middle of the test; the
    // other cases use the stub, which answers whatever status they name.
    auto repo = repositoryAt(c.saveStatus == 0 ? LocalServer::port() : port);
    ASSERT_TRUE(test::await(repo->connectToMain(QStringLiteral("127.0.0.1"))));
    auto cubit = order(repo);
    test::await(cubit->init(1, table4(), 2));
    // Closed only after init(), so the order read has succeeded and the send is the first call to
    // meet a main device that is gone.
    if (c.saveStatus == 0) test::await(LocalServer::close());
    const ProductModel coffee = product(1);
    cubit->addVarToCart(coffee, coffee.vars[0], 1);

    EXPECT_FALSE(test::await(cubit->sendToKitchen()));
    EXPECT_FALSE(cubit->state().isSaving);
    // The line stays in the cart after a failure, so the waiter can send again without entering it
    // anew.
    EXPECT_EQ(cubit->state().cartItems.size(), 1);
    ASSERT_FALSE(toasts.toasts.isEmpty());
    EXPECT_EQ(toasts.toasts.last().kind, ToastKind::error);
    EXPECT_EQ(toasts.toasts.last().text, c.toast);
}

// The first three cases share the general toast although their bodies differ, so the server's own
// message is not shown. Only a missing session and a lost main device have a text of their own.
// The names become part of the test names, where GoogleTest wants them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Waiter, WaiterSendFailures,
    ::testing::Values(
        SendFailure{"ServerError", 500, R"({"status":"error","message":"Bad state: x"})",
                    QStringLiteral("An error occurred, try again.")},
        SendFailure{"AlreadySent", 409,
                    R"({"status":"error","message":"Bad state: Order cannot be modified in status sent_to_kitchen"})",
                    QStringLiteral("An error occurred, try again.")},
        SendFailure{"TooManyLines", 413,
                    R"({"status":"error","message":"Too many items: at most 500 lines per order"})",
                    QStringLiteral("An error occurred, try again.")},
        SendFailure{"NoSession", 404, R"({"status":"error","message":"No active session"})",
                    QStringLiteral("No active session on the main cashier")},
        SendFailure{"MainStopped", 0, {}, QStringLiteral("Main cashier is disconnected")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaiterCubitsTest, TheAllCategoriesChipListsEveryMatchingProduct) {
    ASSERT_TRUE(test::await(waiterRepository()->connectToMain(QStringLiteral("127.0.0.1"))));
    auto cubit = order();
    test::await(cubit->init(1, table4(), 2));
    // At least the two seeded categories and the entry for all of them, whose id is -1 and which
    // is selected at the start.
    ASSERT_GE(cubit->state().categories.size(), 3);
    EXPECT_EQ(cubit->state().selectedCategory->categoryId, -1);
    // Sorted, so the checks depend on which products are listed and not on their order.
    const auto ids = [&] {
        QList<qint64> out;
        for (const auto& p : cubit->state().products) out << p.id;
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3, 4}));

    // The text must be trimmed before matching: "Co" finds products 1, 2 and 3, while the spaces
    // around it occur in no name.
    cubit->searchController.setText(QStringLiteral("  Co "));
    test::await(cubit->loadProducts());
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3}));

    // The search text stays in force when the category changes. Category 2 holds products 2, 3 and
    // 4, and "Co" drops Tea, which leaves 2 and 3; going back to -1 brings product 1 back.
    cubit->selectCategory(2);
    // selectCategory() returns nothing to await, so the loading flag is polled. Were the flag not
    // yet up when the call returns, this wait would end at once on the old list.
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->state().isLoadingProducts; }));
    EXPECT_EQ(ids(), (QList<qint64>{2, 3}));
    cubit->selectCategory(-1);
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->state().isLoadingProducts; }));
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3}));
}

// How the main device fails one read: an error answer, a connection cut in
// the middle of its answer, or no answer before the read's deadline.
struct ReadFault {
    const char* name;
    // A function rather than a stored answer, so each failing read gets a fresh one. A plain
    // pointer is enough because the three makers capture nothing.
    test::RawAnswer (*answer)();
};

test::RawAnswer serverError() {
    return test::RawAnswer::http(500, "application/json", R"({"message":"boom"})");
}
// The head promises 100 bytes and only 9 follow, so the client can tell that the body is
// incomplete and must not parse it as an answer.
test::RawAnswer resetMidAnswer() {
    test::RawAnswer answer;
    answer.bytes = test::RawAnswer::head(200, "application/json", 100) + "{\"session";
    return answer;
}
// Sends nothing and keeps the connection open, so the read ends only at the client's own deadline.
test::RawAnswer stall() {
    test::RawAnswer answer;
    answer.closeAfter = false;
    return answer;
}

const QByteArray kOpenSession = R"({"session_id":1,"branch_id":1,"status":"open"})";
const QByteArray kTwoTables =
    R"([{"table":{"id":4,"name_ar":"أ","name_en":"A","branch_id":1},"status":"empty","total":0},)"
    R"({"table":{"id":7,"name_ar":"ب","name_en":"B","branch_id":1},"status":"open","total":12.5}])";

// Built through the model's own toJson(), so the body follows the format the client reads. The
// order is open and has no lines: once read, it leaves the cart empty but editable.
QByteArray openOrder9() {
    TableOrderModel order;
    order.id = 9;
    order.tableId = 4;
    order.sessionId = 1;
    order.branchId = 1;
    order.waiterEmployeeId = 2;
    order.status = TableOrderStatus::open;
    order.createdAt = order.updatedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    return QByteArray::fromStdString(dumpJson(order.toJson()));
}

class HomeReadFaults : public WaiterCubitsTest, public ::testing::WithParamInterface<ReadFault> {};

// The session read fails twice just as the waiter connects: the home stays
// connected with its client, says the read failed, and reads again by itself
// at the next health checks (no state change, no event) until it succeeds.
TEST_P(HomeReadFaults, AreTriedAgainWhileTheClientStaysConnected) {
    lanclient::FakeMain main;
    // The stream opens and then carries no event, which leaves the health checks as the only cause
    // for another read.
    main.events = upgradeThen({});
    int sessionReads = 0;
    main.calls = [&](const QByteArray& path) {
        // The counter goes up before the comparison, so reads 1 and 2 get the fault and read 3 is
        // the first to succeed.
        if (path == "/local/session/current")
            return ++sessionReads <= 2 ? GetParam().answer()
                                       : test::RawAnswer::http(200, "application/json", kOpenSession);
        if (path == "/local/tables") return test::RawAnswer::http(200, "application/json", kTwoTables);
        return test::RawAnswer::http(404, "application/json", "{}");
    };
    storeMain(QStringLiteral("127.0.0.1"));
    const auto repository = repositoryAt(main.server.start(), [](LocalClientService::Options& o) {
        // Short times keep the test quick: a health check every 100 ms brings the next try soon,
        // and a stalled read is given up after 300 ms.
        o.healthIntervalMs = 100;
        o.requestDeadlineMs = 300;
    });
    auto cubit = std::make_shared<WaiterHomeCubit>(repository);
    bool saidReadFailed = false;
    // readFailed is cleared by the next successful read, so it is caught as the state changes and
    // not looked up at the end. Each time it is up, the home must still count as connected.
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(), [&] {
        const WaiterHomeState& s = cubit->state();
        if (s.readFailed) {
            saidReadFailed = true;
            EXPECT_TRUE(s.isConnected);
        }
    });
    test::await(cubit->initialize());
    ASSERT_TRUE(test::waitUntil([&] { return cubit->state().tables.size() == 2; }));
    EXPECT_TRUE(saidReadFailed);
    EXPECT_TRUE(cubit->state().isConnected);
    EXPECT_FALSE(cubit->state().readFailed);
    EXPECT_TRUE(cubit->state().hasActiveSession);
    EXPECT_EQ(cubit->state().tables[1].table.id, 7);
    EXPECT_EQ(repository->client().state(), State::connected);
    // Two failures and one success at the least; further health checks may add reads before this
    // line is reached.
    EXPECT_GE(sessionReads, 3);
    // Closed while the locals captured by the change handler still live.
    cubit->close();
}

INSTANTIATE_TEST_SUITE_P(Home, HomeReadFaults,
                         ::testing::Values(ReadFault{"ServerError", serverError},
                                           ReadFault{"ResetMidAnswer", resetMidAnswer},
                                           ReadFault{"StallPastTheDeadline", stall}),
                         [](const auto& info) { return std::string(info.param.name); });

// A table's order that could not be read is never overwritten: nothing can
// be added or sent until a read succeeds, which the next health checks try
// by themselves.
TEST_F(WaiterCubitsTest, AnOrderThatCouldNotBeReadCannotBeSentUntilItIsRead) {
    lanclient::FakeMain main;
    main.events = upgradeThen({});
    int orderReads = 0;
    int writes = 0;
    main.calls = [&](const QByteArray& path) {
        // The handler sees the path but not the method, so a save posted to this same path would
        // count as an order read. The later check for exactly two reads covers that case.
        if (path == "/local/tables/4/order") {
            if (++orderReads == 1) return serverError();
            return test::RawAnswer::http(200, "application/json", openOrder9());
        }
        // Whatever else reaches the handler counts as a write and fails, so the zero expected
        // below also rules out a request to the kitchen.
        ++writes;
        return serverError();
    };
    storeMain(QStringLiteral("127.0.0.1"));
    const auto repository = repositoryAt(main.server.start(), [](LocalClientService::Options& o) {
        // An hour between checks means none runs by itself during the test, so the second read
        // happens only when healthTick() is called by hand.
        o.healthIntervalMs = 3600 * 1000;
    });
    // No address is passed, so the one stored just before is used.
    ASSERT_TRUE(test::await(repository->connectToMain(std::nullopt)));
    auto cubit = order(repository);
    test::await(cubit->init(1, table4(), 2));
    EXPECT_TRUE(cubit->state().orderReadFailed);
    EXPECT_FALSE(cubit->state().canEditCart());
    EXPECT_FALSE(cubit->state().isLoading);
    // This device's own catalogue is shown all the same.
    EXPECT_FALSE(cubit->state().categories.isEmpty());
    // Adding is refused while the order is unread. Otherwise the send would replace an order the
    // waiter has never seen.
    cubit->addVarToCart(product(2), product(2).vars[0], 1);
    EXPECT_FALSE(test::await(cubit->sendToKitchen()));
    EXPECT_EQ(writes, 0);

    // A health check answered is the chance to read again.
    test::await(repository->client().healthTick());
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->state().orderReadFailed; }));
    EXPECT_EQ(orderReads, 2);
    EXPECT_TRUE(cubit->state().canEditCart());
    ASSERT_TRUE(cubit->state().existingOrder);
    EXPECT_EQ(cubit->state().existingOrder->id, 9);
    EXPECT_TRUE(cubit->state().cartItems.isEmpty());
    cubit->close();
}

}  // namespace lanclient
