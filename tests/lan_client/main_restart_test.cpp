#include <QProcess>

#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "client_fixture.h"

using namespace lanclient;

namespace {

// The main device is lan-harness in a child process on a loopback address
// of its own; it stops and starts again on the same port while this process
// is its waiter, with the catalogue of the same fixture.
class MainRestartTest : public ClientTest {
protected:
    // The health check's period here, and what one check and the reads after
    // it may take on a busy machine.
    static constexpr int kTickMs = 500;
    static constexpr int kAnswersMs = 2000;

    void SetUp() override {
        ClientTest::SetUp();
        // Requests are signed with this process's clock and checked against
        // the child's, which runs on the real one.
        Clock::reset();
        mainDb = dir.file(QStringLiteral("main_device.db"));
        QProcess seed;
        seed.start(QStringLiteral(TOVAN_LAN_HARNESS), {QStringLiteral("seed"), QStringLiteral("--db"), mainDb});
        ASSERT_TRUE(seed.waitForFinished(30000 * test::timeScale()));
        ASSERT_EQ(seed.exitCode(), 0);
        ASSERT_NO_FATAL_FAILURE(startMain(0));
        setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
        test::await(config()->updateLocalConnection({.mainDeviceIp = kMainAddress}));
    }
    void TearDown() override {
        stopMain();
        ClientTest::TearDown();
    }

    // On the port it had before when one is given.
    void startMain(quint16 wanted) {
        main.setProgram(QStringLiteral(TOVAN_LAN_HARNESS));
        main.setArguments({QStringLiteral("serve"), QStringLiteral("--db"), mainDb, QStringLiteral("--bind"),
                           kMainAddress, QStringLiteral("--port"), QString::number(wanted)});
        main.setProcessChannelMode(QProcess::SeparateChannels);
        main.start();
        ASSERT_TRUE(main.waitForStarted(10000));
        ASSERT_TRUE(test::waitUntil([&] { return main.canReadLine(); }));
        mainPort = quint16(main.readLine().trimmed().toUInt());
        ASSERT_NE(mainPort, 0);
        if (wanted != 0) {
            ASSERT_EQ(mainPort, wanted);
        }
    }
    void stopMain() {
        if (main.state() == QProcess::NotRunning) return;
        main.closeWriteChannel();
        main.terminate();
        if (!main.waitForFinished(5000)) main.kill();
        main.waitForFinished(5000);
    }
    // Stops the main device and waits until the waiter has seen it go.
    void restartMain(const WaiterHomeCubit& home) {
        LocalClientService& client = waiterRepository()->client();
        const quint16 port = mainPort;
        stopMain();
        ASSERT_TRUE(test::waitUntil([&] {
            return client.state() == LocalClientConnectionState::failed && !home.state().isConnected;
        }));
        ASSERT_NO_FATAL_FAILURE(startMain(port));
    }

    static QString statusOf(const WaiterHomeCubit& home, qint64 tableId) {
        for (const WaiterTableModel& t : home.state().tables)
            if (t.table.id == tableId) return t.status.value();
        return {};
    }

    const QString kMainAddress = QStringLiteral("127.0.16.7");
    QString mainDb;
    QProcess main;
    quint16 mainPort = 0;
};

TEST_F(MainRestartTest, TheWaiterComesBackWithinATickOfTheMainStartingAgain) {
    registerWaiterServices(mainPort, kTickMs);
    auto home = std::make_shared<WaiterHomeCubit>(waiterRepository());
    test::await(home->initialize());
    ASSERT_TRUE(home->state().isConnected);
    ASSERT_EQ(home->state().tables.size(), 2);
    LocalClientService& client = waiterRepository()->client();

    ASSERT_NO_FATAL_FAILURE(restartMain(*home));
    // Nobody connects by hand: the next health check finds the main device
    // and the stream, the tables and the state come back with it.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return client.state() == LocalClientConnectionState::connected && client.webSocketOpen() &&
                   home->state().isConnected && home->state().tables.size() == 2;
        },
        kTickMs + kAnswersMs));
    EXPECT_EQ(statusOf(*home, 4), QStringLiteral("empty"));
    EXPECT_EQ(statusOf(*home, 7), QStringLiteral("empty"));

    // The stream is the new main device's: its events reach the home.
    auto order = std::make_shared<WaiterOrderCubit>(waiterRepository(), config());
    TablesModel table4;
    table4.id = 4;
    table4.branchId = 1;
    test::await(order->init(1, table4, 2));
    const std::optional<ProductModel> coffee = test::await(waiterRepository()->getProductWithVariations(1, 1));
    ASSERT_TRUE(coffee);
    order->addVarToCart(*coffee, coffee->vars[0], 1);
    ASSERT_TRUE(test::await(order->sendToKitchen()));
    EXPECT_TRUE(test::waitUntil([&] { return statusOf(*home, 4) == QStringLiteral("sent_to_kitchen"); }));
    order->close();
    home->close();
}

// An order screen left open while the main device restarts: the order goes
// through, and the home the waiter lands on comes back connected with its
// tables, long before any health check.
TEST_F(MainRestartTest, AnOrderSentAfterTheMainStartedAgainLeavesTheHomeConnected) {
    registerWaiterServices(mainPort, 3600 * 1000);
    auto home = std::make_shared<WaiterHomeCubit>(waiterRepository());
    test::await(home->initialize());
    ASSERT_TRUE(home->state().isConnected);
    auto order = std::make_shared<WaiterOrderCubit>(waiterRepository(), config());
    TablesModel table7;
    table7.id = 7;
    table7.branchId = 1;
    test::await(order->init(1, table7, 2));
    LocalClientService& client = waiterRepository()->client();

    ASSERT_NO_FATAL_FAILURE(restartMain(*home));
    const std::optional<ProductModel> coffee = test::await(waiterRepository()->getProductWithVariations(1, 1));
    ASSERT_TRUE(coffee);
    order->addVarToCart(*coffee, coffee->vars[0], 2);
    ASSERT_TRUE(test::await(order->sendToKitchen()));
    // The stream opens beside the success, not before it.
    EXPECT_TRUE(test::waitUntil([&] {
        return client.state() == LocalClientConnectionState::connected && home->state().isConnected;
    }));
    EXPECT_TRUE(client.webSocketOpen());
    EXPECT_TRUE(test::waitUntil([&] { return statusOf(*home, 7) == QStringLiteral("sent_to_kitchen"); }));
    EXPECT_EQ(home->state().tables.size(), 2);
    order->close();
    home->close();
}

}  // namespace
