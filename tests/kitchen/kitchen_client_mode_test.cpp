#include "kitchen_fixture.h"
#include "lan_client/fake_main.h"
#include "support/raw_http_server.h"

namespace kitchentest {

// Any device other than the enabled main device reads the orders over the
// local network. Here the real server runs in this process on 127.0.0.1; the
// display's own role says it is not the main device.

TEST_F(KitchenTest, WithoutAStoredAddressNothingIsAsked) {
    const quint16 port = start();
    sendAt(4, 12, 0);
    becomeClient(port, LocalDeviceRole::kitchen, QString());
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    EXPECT_TRUE(cubit->state().orders.isEmpty());
    EXPECT_FALSE(cubit->state().isLoading);
    EXPECT_EQ(client()->state(), LocalClientConnectionState::disconnected);
    EXPECT_FALSE(client()->mainDeviceAddress().has_value());
}

TEST_F(KitchenTest, TheMainDevicesOrdersArriveAndEventsReloadThem) {
    const quint16 port = start();
    const TableOrderModel first = sendAt(7, 12, 0);
    const TableOrderModel second = sendAt(4, 12, 5);
    // A waiter, or a main device whose connection is off: both read remotely.
    for (const LocalDeviceRole role : {LocalDeviceRole::waiter, LocalDeviceRole::main}) {
        SCOPED_TRACE(role.value().toStdString());
        becomeClient(port, role);
        auto cubit = makeCubit();
        test::await(cubit->initialize());
        EXPECT_EQ(client()->state(), LocalClientConnectionState::connected);
        EXPECT_EQ(ids(*cubit), (QList<qint64>{first.id, second.id}));
        ASSERT_EQ(cubit->state().orders.front().items.size(), 1);
        EXPECT_EQ(cubit->state().orders.front().items.front().quantity, 2);
        cubit->close();
    }

    // A change on the main device reaches the display through its events.
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    ASSERT_TRUE(test::waitUntil([] { return LocalEventBus::instance()->channelCount() > 0; }));
    Clock::fix(QDateTime(QDate(2026, 3, 1), QTime(12, 10)));
    const lantest::Reply moved = lantest::call(port, {.method = "PATCH",
                                                      .path = "/local/tables/7/order/status",
                                                      .body = R"({"status":"preparing"})"});
    ASSERT_EQ(moved.status, 200);
    ASSERT_TRUE(test::waitUntil([&] { return ids(*cubit) == QList<qint64>{second.id, first.id}; }));
    EXPECT_EQ(cubit->state().orders.last().status, TableOrderStatus::preparing);

    // The display's own change goes with its order id and moves the card.
    test::await(cubit->setPreparing(4, second.id));
    EXPECT_EQ(statusOf(second.id), QStringLiteral("preparing"));
    test::await(cubit->setReady(4, second.id));
    EXPECT_EQ(statusOf(second.id), QStringLiteral("ready"));
    EXPECT_EQ(cubit->state().orders.last().status, TableOrderStatus::ready);
}

TEST_F(KitchenTest, AStaleCardIsRefusedByTheMainDeviceAndGoesAway) {
    const quint16 port = start();
    const TableOrderModel old = sendAt(4, 12, 0);
    becomeClient(port);
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    ASSERT_EQ(ids(*cubit), QList<qint64>{old.id});

    Clock::fix(QDateTime(QDate(2026, 3, 1), QTime(12, 30)));
    TablesRepository tables(orders(), LocalEventBus::instance());
    test::await(tables.markTablePaid(4));
    const TableOrderModel next = sendAt(4, 12, 31);
    // As the send route would: its event brings the next order in.
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    ASSERT_TRUE(test::waitUntil([&] { return ids(*cubit) == QList<qint64>{next.id}; }));
    // Moved back so the stale card's reload is what clears the display.
    exec(QStringLiteral("UPDATE table_orders SET status = 'open' WHERE id = ?"), {next.id});

    test::LogCapture logs;
    test::await(cubit->setReady(4, old.id));
    EXPECT_EQ(statusOf(next.id), QStringLiteral("open"));
    EXPECT_EQ(statusOf(old.id), QStringLiteral("paid"));
    EXPECT_TRUE(cubit->state().orders.isEmpty());
    EXPECT_TRUE(logs.has(QStringLiteral("KitchenCubit._updateStatus")));
}

TEST_F(KitchenTest, OnceTheMainDeviceIsGoneTheDisplayStaysEmptyUntilReopened) {
    const quint16 port = start();
    const TableOrderModel order = sendAt(4, 12, 0);
    becomeClient(port);
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    ASSERT_EQ(ids(*cubit), QList<qint64>{order.id});

    test::await(LocalServer::close());
    ASSERT_TRUE(
        test::waitUntil([&] { return client()->state() == LocalClientConnectionState::failed; }));
    // What was read stays on the display; a refresh asks nothing of a
    // client that has failed and does not connect again.
    settle();
    EXPECT_EQ(ids(*cubit), QList<qint64>{order.id});
    test::await(cubit->refresh());
    EXPECT_TRUE(cubit->state().orders.isEmpty());
    EXPECT_EQ(client()->state(), LocalClientConnectionState::failed);
    cubit->close();

    // Reopening connects again, which fails as well.
    QSignalSpy states(client().get(), &LocalClientService::stateChanged);
    auto reopened = makeCubit();
    test::await(reopened->initialize());
    EXPECT_FALSE(states.isEmpty());
    EXPECT_TRUE(reopened->state().orders.isEmpty());
    EXPECT_FALSE(reopened->state().isLoading);
}

TEST_F(KitchenTest, AnEarlierAnswerArrivingLastDoesNotReplaceTheNewerList) {
    TableOrderModel a;
    a.id = 31;
    a.tableId = 4;
    a.sessionId = 1;
    a.branchId = 1;
    a.waiterEmployeeId = 2;
    a.status = TableOrderStatus::sentToKitchen;
    a.createdAt = a.updatedAt = Clock::now();
    TableOrderModel b = a;
    b.id = 32;
    b.tableId = 7;
    const QByteArray slowBody = QByteArray::fromStdString(dumpJson(Json::array({a.toJson()})));
    const QByteArray fastBody =
        QByteArray::fromStdString(dumpJson(Json::array({a.toJson(), b.toJson()})));
    int kitchenRequests = 0;
    test::RawHttpServer main([&](const QByteArray&, const QByteArray& path) {
        if (path == "/local/health")
            return test::RawAnswer::http(200, "application/json", R"({"status":"ok"})");
        if (path == "/local/events") {
            // An upgrade that never completes: the client stays connected.
            test::RawAnswer silent;
            silent.closeAfter = false;
            return silent;
        }
        // The first list drips in slowly, the second comes at once.
        if (++kitchenRequests == 1) {
            test::RawAnswer slow;
            slow.bytes = test::RawAnswer::head(200, "application/json", slowBody.size());
            slow.drip = slowBody;
            slow.chunk = 4;
            slow.intervalMs = 20;
            return slow;
        }
        return test::RawAnswer::http(200, "application/json", fastBody);
    });
    const quint16 port = main.start();
    ASSERT_NE(port, 0);
    becomeClient(port);
    ASSERT_TRUE(test::await(client()->connect(QStringLiteral("127.0.0.1"))));
    auto cubit = makeCubit();

    auto earlier = cubit->refresh();
    ASSERT_TRUE(test::waitUntil([&] { return kitchenRequests == 1; }));
    auto later = cubit->refresh();
    test::await(std::move(later));
    ASSERT_EQ(ids(*cubit), (QList<qint64>{31, 32}));
    test::await(std::move(earlier));
    EXPECT_EQ(kitchenRequests, 2);
    EXPECT_EQ(ids(*cubit), (QList<qint64>{31, 32}));
}

// The orders' read fails twice, and neither a change of state nor an event
// follows: the display says so over the cards it has and reads again by
// itself at the next health checks until the read succeeds.
TEST_F(KitchenTest, AFailedReadOfTheOrdersIsTriedAgainByItself) {
    const TableOrderModel order = sendAt(4, 12, 0);
    lanclient::FakeMain main;
    main.events = lanclient::upgradeThen({});
    int reads = 0;
    main.calls = [&](const QByteArray& path) {
        if (path == "/local/kitchen/orders" && ++reads <= 2)
            return test::RawAnswer::http(500, "application/json", R"({"message":"boom"})");
        return test::RawAnswer::http(200, "application/json",
                                     QByteArray::fromStdString(dumpJson(Json::array({order.toJson()}))));
    };
    LocalClientService::Options o;
    o.port = main.server.start();
    o.answerHeadTimeoutMs = 5000 * test::timeScale();
    o.transferTimeoutMs = 5000 * test::timeScale();
    o.healthIntervalMs = 100;
    client_ = std::make_shared<LocalClientService>(
        o, []() -> QCoro::Task<std::optional<LanCredentials>> {
            co_return LanCredentials{2, lantest::kDigest2};
        });
    test::await(config()->updateLocalConnection({.enabled = true,
                                                 .mainDeviceIp = QStringLiteral("127.0.0.1"),
                                                 .role = LocalDeviceRole::kitchen}));
    auto cubit = makeCubit();
    bool saidReadFailed = false;
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(), [&] {
        if (cubit->state().readFailed && !cubit->state().mainAway) saidReadFailed = true;
    });
    test::await(cubit->initialize());
    ASSERT_TRUE(test::waitUntil([&] { return ids(*cubit) == QList<qint64>{order.id}; }));
    EXPECT_TRUE(saidReadFailed);
    EXPECT_FALSE(cubit->state().readFailed);
    EXPECT_FALSE(cubit->state().mainAway);
    EXPECT_EQ(reads, 3);
}

}  // namespace kitchentest
