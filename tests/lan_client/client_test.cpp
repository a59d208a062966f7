/*
 * Runs LocalClientService against two kinds of main device on loopback: the real server over the
 * fixture database, and a scripted HTTP stub that notes each request it gets. A test starts one of
 * them, builds a client on its port, connects, and then compares return values, the stateChanged
 * signals caught by a spy, and what the other side saw. The stream opens after connect has already
 * answered, so tests that need it wait for the socket or for the event bus channel. Reading the
 * name out of an event frame is tested on its own, with no network.
 */
#include <QTcpServer>

#include "client_fixture.h"

namespace lanclient {
using State = LocalClientConnectionState;
using Kind = LocalClientFailure::Kind;

namespace {

// Returns the caught failure by value so that a test can compare its kind, status and message.
// When the call succeeds, the test is marked failed and a badAnswer placeholder comes back, which
// lets the caller's remaining checks run. An exception of another type passes through.
LocalClientFailure failureOf(QCoro::Task<QList<WaiterTableModel>>&& task) {
    try {
        test::await(std::move(task));
    } catch (const LocalClientFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the call did not fail";
    return LocalClientFailure(Kind::badAnswer, {});
}

// A stub main device that records what it is asked and answers by script.
struct Stub {
    // One entry per request in order of arrival, method and path joined by a blank, such as "GET
    // /local/health".
    QStringList asked;
    test::RawHttpServer server;
    // Must be set before the first request comes in: calling an empty std::function throws.
    std::function<test::RawAnswer(const QByteArray&, const QByteArray&)> answer;
    // The handler captures this, so a Stub has to stay where it was built and must not be copied
    // or moved.
    Stub()
        : server([this](const QByteArray& method, const QByteArray& path) {
              asked << QString::fromLatin1(method + ' ' + path);
              return answer(method, path);
          }) {}
    quint16 start() { return server.start(); }
};

test::RawAnswer okJson(const QByteArray& body) {
    return test::RawAnswer::http(200, "application/json", body);
}

}  // namespace

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores. With signedIn false the address is a good one, which leaves the missing sign-in
// as the sole reason to refuse.
struct BadAddress {
    const char* name;
    QString address;
    bool signedIn;
};

class ClientRefusesWithoutRequest : public ClientTest,
                                    public ::testing::WithParamInterface<BadAddress> {};

TEST_P(ClientRefusesWithoutRequest, FailsAtOnce) {
    Stub stub;
    // Any request would get a healthy answer, so a failed connect here can only be the client's
    // own refusal.
    stub.answer = [](auto&&, auto&&) { return okJson(R"({"status":"ok"})"); };
    const quint16 port = stub.start();
    // SetUp has already signed in employee 2; this case takes that back before the client exists.
    if (!GetParam().signedIn) test::await(config()->clearLoggedInUser());
    auto& client = makeClient(port);
    QSignalSpy states(&client, &LocalClientService::stateChanged);

    EXPECT_FALSE(test::await(client.connect(GetParam().address)));
    EXPECT_EQ(client.state(), State::failed);
    EXPECT_EQ(statesOf(states).last(), State::failed);
    // A data call after the refused connect must fail as well, again without reaching the stub.
    EXPECT_THROW(test::await(client.getTables()), LocalClientFailure);
    // Runs the event loop a little longer, so that a request sent late would still be counted
    // below.
    QTest::qWait(50);
    EXPECT_EQ(stub.server.requests(), 0);
    EXPECT_FALSE(client.webSocketOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Client, ClientRefusesWithoutRequest,
    ::testing::Values(BadAddress{"Blanks", QStringLiteral("  "), true},
                      BadAddress{"PathAndQuery", QStringLiteral("host/x?"), true},
                      BadAddress{"HostName", QStringLiteral("localhost"), true},
                      BadAddress{"WithPort", QStringLiteral("127.0.0.1:80"), true},
                      BadAddress{"ShortForm", QStringLiteral("127.1"), true},
                      BadAddress{"Ipv6", QStringLiteral("::1"), true},
                      BadAddress{"NobodySignedIn", QStringLiteral("127.0.0.1"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, ConnectsToTheRunningServerTrimmedAndSigned) {
    const quint16 port = start();
    auto& client = makeClient(port);
    QSignalSpy states(&client, &LocalClientService::stateChanged);

    EXPECT_TRUE(test::await(client.connect(QStringLiteral("  127.0.0.1 "))));
    EXPECT_EQ(client.mainDeviceAddress(), QStringLiteral("127.0.0.1"));
    // The spy holds exactly these two when connect returns: a good health check is enough for
    // connected, before the stream is open.
    EXPECT_EQ(statesOf(states), (QList<State>{State::connecting, State::connected}));
    EXPECT_TRUE(client.healthTimerActive());
    // The signed upgrade joins the server's event bus.
    EXPECT_TRUE(test::waitUntil([&] { return client.webSocketOpen(); }));
    EXPECT_TRUE(test::waitUntil([] { return LocalEventBus::instance()->channelCount() >= 1; }));
    // Opening the stream leaves the state as it was.
    EXPECT_EQ(client.state(), State::connected);
}

TEST_F(ClientTest, HealthOtherThanOkFailsWithoutWebSocket) {
    Stub stub;
    stub.answer = [](auto&&, auto&&) { return okJson(R"({"status":"down"})"); };
    auto& client = makeClient(stub.start());

    EXPECT_FALSE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    EXPECT_EQ(client.state(), State::failed);
    // Gives a stray upgrade request time to show up. The exact list below also relies on the
    // default health interval being longer than this wait.
    QTest::qWait(100);
    EXPECT_EQ(stub.asked, QStringList{"GET /local/health"});
    // It keeps asking at the health checks, never for the stream meanwhile.
    EXPECT_TRUE(client.healthTimerActive());
    EXPECT_TRUE(client.retrying());
}

TEST_F(ClientTest, AChangedDigestIsRefusedWith401) {
    const quint16 port = start();
    exec("UPDATE employees SET password = 'changed' WHERE id = 2");
    // Client and server share one database, so the client gets a fixed digest that does not follow
    // the changed row.
    auto& client = makeClient(port, fixedCredentials(2, lantest::kDigest2));

    EXPECT_FALSE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    EXPECT_EQ(client.state(), State::failed);
    // A failed connect does not block data calls: this one still reaches the server and carries
    // its HTTP status back.
    const LocalClientFailure failure = failureOf(client.getTables());
    EXPECT_EQ(failure.kind, Kind::status);
    EXPECT_EQ(failure.status, 401);
}

TEST_F(ClientTest, ComesBackAtTheFirstTickThatReachesTheServerAgain) {
    const quint16 port = start();
    // The restart must find the server on the same port.
    AppSettings::Values values = AppSettings::defaults();
    values.lanBindAddress = QStringLiteral("127.0.0.1");
    values.lanPort = port;
    getIt().replaceInstance(std::make_shared<AppSettings>(values));
    auto& client = makeClient(port);
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(test::waitUntil([&] { return client.webSocketOpen(); }));

    test::await(LocalServer::close());
    // No tick is needed to notice the loss: the end of the stream fails the state.
    EXPECT_TRUE(test::waitUntil([&] { return client.state() == State::failed; }));

    test::await(LocalServer::open());
    ASSERT_EQ(LocalServer::port(), port);
    // The server is back, but nothing tells the client before its next health check, which is not
    // due within this wait.
    QTest::qWait(300);
    EXPECT_EQ(client.state(), State::failed);
    // A tick that reaches the server opens the stream again, and only then
    // says connected.
    QSignalSpy states(&client, &LocalClientService::stateChanged);
    test::await(client.healthTick());
    EXPECT_EQ(statesOf(states), QList<State>{State::connected});
    EXPECT_EQ(client.state(), State::connected);
    EXPECT_TRUE(client.webSocketOpen());
    // The next one changes nothing.
    test::await(client.healthTick());
    QTest::qWait(100);
    // A healthy tick with the stream open emits no signal, so the count stays at one.
    EXPECT_EQ(states.count(), 1);

    EXPECT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    EXPECT_EQ(client.state(), State::connected);
}

TEST_F(ClientTest, AFailingTickSetsFailedAndTheNextHealthyOneAsksForTheStream) {
    Stub stub;
    bool healthy = true;
    // Captures healthy by reference, so the test flips the health answer in the middle of its run.
    // Every other path, the upgrade included, gets 404.
    stub.answer = [&](const QByteArray&, const QByteArray& path) {
        if (path == "/local/health")
            return healthy ? okJson(R"({"status":"ok"})")
                           : test::RawAnswer::http(500, "application/json", "{}");
        return test::RawAnswer::http(404, "text/plain", "no");
    };
    auto& client = makeClient(stub.start());
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    // The stub refuses the upgrade: the socket ends and the state fails.
    EXPECT_TRUE(test::waitUntil([&] { return client.state() == State::failed; }));
    const auto upgrades = [&] { return stub.asked.count("GET /local/events"); };
    EXPECT_TRUE(test::waitUntil([&] { return upgrades() == 1; }));

    // A main device that fails its checks is not asked for a stream.
    healthy = false;
    QSignalSpy states(&client, &LocalClientService::stateChanged);
    test::await(client.healthTick());
    // The state was failed already, yet the signal comes again: listeners must expect repeats of
    // the same state.
    EXPECT_EQ(statesOf(states), QList<State>{State::failed});
    EXPECT_EQ(upgrades(), 1);

    // A main device that answers its health but refuses the stream: the
    // tick asks for the stream again, to its end, and the state stays failed.
    healthy = true;
    states.clear();
    test::await(client.healthTick());
    // healthTick returns once the refused upgrade has ended, so the count can be read without
    // waiting.
    EXPECT_EQ(upgrades(), 2);
    EXPECT_EQ(statesOf(states), QList<State>{State::failed});
    EXPECT_EQ(client.state(), State::failed);
}

TEST_F(ClientTest, APeerThatNeverAnswersTimesOut) {
    Stub stub;
    stub.answer = [](auto&&, auto&&) {
        test::RawAnswer silent;
        // No bytes and no close: the connection stays open in silence, and only the client's own
        // limit can end the call.
        silent.closeAfter = false;
        return silent;
    };
    LocalClientService::Options quick = clientOptions(stub.start());
    quick.answerHeadTimeoutMs = quick.transferTimeoutMs = 400;
    // makeClient takes no options, so the client is added by hand; kept in clients_, it lives
    // until TearDown has let its pending work finish.
    clients_.push_back(
        std::make_shared<LocalClientService>(quick, LocalClientService::registryCredentials()));
    LocalClientService& client = *clients_.back();

    EXPECT_FALSE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    EXPECT_EQ(client.state(), State::failed);
    EXPECT_EQ(failureOf(client.getTables()).kind, Kind::timeout);
}

TEST_F(ClientTest, DataCallsFollowAnOrderThroughItsLife) {
    const quint16 port = start();
    auto& client = makeClient(port);
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));

    const auto session = test::await(client.getCurrentSession());
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->branchId, 1);
    const QList<WaiterTableModel> tables = test::await(client.getTables());
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].table.id, 4);
    EXPECT_EQ(tables[0].status, TableOrderStatus::empty);
    // A table without an order gives an empty optional, not a failure.
    EXPECT_FALSE(test::await(client.getTableOrder(4)).has_value());

    CashierCartItem item = CashierCartItem::fromJson(line(10, 2));
    const TableOrderModel saved = test::await(client.saveTableOrder({item}, 4, 2));
    EXPECT_GT(saved.id, 0);
    EXPECT_EQ(saved.status, TableOrderStatus::open);
    ASSERT_EQ(saved.items.size(), 1);
    EXPECT_EQ(saved.items[0].quantity, 2);
    EXPECT_EQ(test::await(client.getTableOrder(4))->id, saved.id);

    // The empty-bodied POST carries the JSON content type, or the server
    // answers 415.
    const TableOrderModel sent = test::await(client.sendToKitchen(4));
    EXPECT_EQ(sent.status, TableOrderStatus::sentToKitchen);
    // Reads the row itself, to show that the new status was stored and not just returned.
    EXPECT_EQ(rows("SELECT status FROM table_orders WHERE table_id = 4")[0]["status"],
              "sent_to_kitchen");

    const TableOrderModel preparing =
        test::await(client.updateOrderStatus(QStringLiteral("preparing"), 4, saved.id));
    EXPECT_EQ(preparing.status, TableOrderStatus::preparing);
    try {
        // An id that is not the table's current order: with saved.id 1 this sends 101, and the
        // server answers 409 instead of changing the order.
        test::await(client.updateOrderStatus(QStringLiteral("ready"), 4, saved.id + 100));
        ADD_FAILURE() << "a stale order id was accepted";
    } catch (const LocalClientFailure& failure) {
        EXPECT_EQ(failure.status, 409);
    }
    // An order being prepared is still on the kitchen's list.
    const QList<TableOrderModel> kitchen = test::await(client.getKitchenOrders());
    ASSERT_EQ(kitchen.size(), 1);
    EXPECT_EQ(kitchen[0].tableId, 4);

    // A failure carries the server's error object.
    try {
        // The client sends the empty list as it is; the refusal and its text come from the server.
        test::await(client.saveTableOrder({}, 4, 2));
        ADD_FAILURE() << "an empty order was accepted";
    } catch (const LocalClientFailure& failure) {
        EXPECT_EQ(failure.status, 400);
        EXPECT_EQ(failure.serverMessage(), QStringLiteral("items are required"));
    }
}

TEST_F(ClientTest, WithoutAnOpenSessionTheSessionIsNoneAndTablesFailWith404) {
    const quint16 port = start();
    exec("DELETE FROM sessions");
    auto& client = makeClient(port);
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));

    // A missing session is a normal answer here, while the tables below treat it as an error.
    EXPECT_FALSE(test::await(client.getCurrentSession()).has_value());
    const LocalClientFailure failure = failureOf(client.getTables());
    EXPECT_EQ(failure.status, 404);
    EXPECT_EQ(failure.serverMessage(), QStringLiteral("No active session"));
}

// A 200 with an empty body means different things by call: a write must return the saved order, so
// it throws, while a read takes it as an empty list or no value.
TEST_F(ClientTest, EmptyAnswersToWritesAreFailures) {
    Stub stub;
    stub.answer = [](const QByteArray&, const QByteArray& path) {
        if (path == "/local/health") return okJson(R"({"status":"ok"})");
        return test::RawAnswer::http(200, "application/json", "");
    };
    auto& client = makeClient(stub.start());
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));

    EXPECT_THROW(test::await(client.saveTableOrder({}, 4, 2)), LocalClientFailure);
    EXPECT_THROW(test::await(client.sendToKitchen(4)), LocalClientFailure);
    EXPECT_THROW(test::await(client.updateOrderStatus(QStringLiteral("ready"), 4)),
                 LocalClientFailure);
    EXPECT_TRUE(test::await(client.getTables()).isEmpty());
    EXPECT_TRUE(test::await(client.getKitchenOrders()).isEmpty());
    EXPECT_FALSE(test::await(client.getCurrentSession()).has_value());
    EXPECT_FALSE(test::await(client.getTableOrder(4)).has_value());
}

TEST_F(ClientTest, EventFramesArriveAndMalformedOnesAreDropped) {
    const quint16 port = start();
    auto& client = makeClient(port);
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    // A broadcast reaches the channels joined at that moment, so the client's must be on the bus
    // first.
    ASSERT_TRUE(test::waitUntil([] { return LocalEventBus::instance()->channelCount() >= 1; }));
    QSignalSpy events(&client, &LocalClientService::eventReceived);
    test::LogCapture logs;

    // "data" that is not an object makes the frame one to drop.
    LocalEventBus::instance()->broadcast(QStringLiteral("order.updated"), Json::array({1, 2}));
    // Sent second on the same stream: once this one has arrived the first has been handled, so a
    // count of one shows it was dropped.
    LocalEventBus::instance()->broadcast(QStringLiteral("table.updated"), Json::object());
    ASSERT_TRUE(test::waitUntil([&] { return events.count() == 1; }));
    EXPECT_EQ(events[0][0].value<LocalClientEvent>().event, QStringLiteral("table.updated"));
    EXPECT_TRUE(logs.has(QStringLiteral("LocalClientService.ws:")));
    // A dropped frame costs neither the stream nor the connected state.
    EXPECT_EQ(client.state(), State::connected);
    EXPECT_TRUE(client.webSocketOpen());
}

// The name is nullopt for a frame to drop, and an empty string for a frame that is kept though it
// names no event.
struct FrameCase {
    const char* frame;
    std::optional<QString> name;
};

class EventFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(EventFrames, ReadTheNameOrDrop) {
    EXPECT_EQ(LocalClientReaders::eventName(GetParam().frame), GetParam().name)
        << GetParam().frame;
}

// "data" may be absent, but if present it must be an object: {"event":"x","data":null} is dropped,
// while {"event":"table.updated"} passes. A missing "event" gives an empty name, whereas one that
// is not a string drops the frame.
INSTANTIATE_TEST_SUITE_P(
    Client, EventFrames,
    ::testing::Values(FrameCase{R"({"event":"table.updated"})", QStringLiteral("table.updated")},
                      FrameCase{R"({"event":"order.updated","data":{"id":1}})",
                                QStringLiteral("order.updated")},
                      FrameCase{R"({"data":{}})", QString()}, FrameCase{"[1,2]", std::nullopt},
                      FrameCase{"not json", std::nullopt},
                      FrameCase{R"({"event":5})", std::nullopt},
                      FrameCase{R"({"event":"x","data":"y"})", std::nullopt},
                      FrameCase{R"({"event":"x","data":null})", std::nullopt}));

}  // namespace lanclient
