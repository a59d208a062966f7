#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "harness_main.h"

namespace lanclient {

namespace {

class MainRestartTest : public HarnessMainTest {
protected:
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

// Switched on before its main device: the home says it keeps trying, and
// comes up with the tables once the main device starts, with no tap.
TEST_F(MainRestartTest, AWaiterStartedBeforeItsMainComesUpWhenTheMainStarts) {
    const quint16 port = mainPort;
    stopMain();
    registerWaiterServices(port, kTickMs);
    auto home = std::make_shared<WaiterHomeCubit>(waiterRepository());
    test::await(home->initialize());
    EXPECT_FALSE(home->state().isConnected);
    EXPECT_TRUE(home->state().isRetrying);
    QTest::qWait(2 * kTickMs);
    EXPECT_FALSE(home->state().isConnected);

    ASSERT_NO_FATAL_FAILURE(startMain(port));
    EXPECT_TRUE(test::waitUntil(
        [&] { return home->state().isConnected && home->state().tables.size() == 2; },
        kTickMs + kAnswersMs));
    EXPECT_TRUE(waiterRepository()->client().webSocketOpen());
    home->close();
}

}  // namespace

}  // namespace lanclient
