/*
 * Checks WaiterRepository itself, below the cubits: connecting to the main device, reading the
 * catalogue and scanning the network. An address given to connectToMain() is stored only after it
 * has answered, and later calls without one use the stored value. The catalogue comes from this
 * device's database, so its test never connects.
 */
#include "client_fixture.h"

namespace lanclient {

namespace {
// Gives an empty string both when no connection is stored and when its address is empty.
QString storedMainIp() {
    const auto& stored = config()->localInstance().localConnection;
    return stored ? stored->mainDeviceIp : QString();
}
}  // namespace

TEST_F(ClientTest, ConnectToMainStoresOnlyAnAddressThatAnswered) {
    registerWaiterServices(start());
    auto repo = waiterRepository();
    // Any attempt would change the client's state, so a count of zero shows that none was made.
    QSignalSpy states(&repo->client(), &LocalClientService::stateChanged);

    // Nothing given, nothing stored: no attempt at all.
    EXPECT_FALSE(test::await(repo->connectToMain()));
    EXPECT_EQ(states.count(), 0);
    EXPECT_FALSE(repo->savedMainIp().has_value());

    // Nothing listens at 127.0.0.3.
    EXPECT_FALSE(test::await(repo->connectToMain(QStringLiteral("127.0.0.3"))));
    EXPECT_EQ(storedMainIp(), QString());

    EXPECT_TRUE(test::await(repo->connectToMain(QStringLiteral(" 127.0.0.1 "))));
    EXPECT_EQ(repo->savedMainIp(), QStringLiteral("127.0.0.1"));

    // From storage now: connects again, and stores nothing new.
    EXPECT_TRUE(test::await(repo->connectToMain()));
    EXPECT_EQ(repo->client().state(), LocalClientConnectionState::connected);
}

TEST_F(ClientTest, WaiterRepositoryReadsTheCatalogueFromThisDevice) {
    registerWaiterServices(start());
    auto repo = waiterRepository();
    const auto categories = test::await(repo->getCategories(1));
    ASSERT_FALSE(categories.isEmpty());
    EXPECT_EQ(categories[0].categoryId, CashierRepository::kAllCategoriesId);
    // Category -1 sets no limit, so the search text alone decides.
    const auto products = test::await(repo->getProducts(1, -1, QStringLiteral("Cof")));
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].id, 1);
    EXPECT_TRUE(test::await(repo->getProducts(1, -1, QStringLiteral("zzz"))).isEmpty());
    const auto product = test::await(repo->getProductWithVariations(1, 1));
    ASSERT_TRUE(product);
    ASSERT_EQ(product->vars.size(), 1);
    EXPECT_EQ(product->vars[0].id, 10);

    test::await(repo->prepareWaiterDevice());
    EXPECT_EQ(config()->localInstance().localConnection->role, LocalDeviceRole::waiter);
    EXPECT_EQ(test::await(repo->getLoggedInEmployee())->id, 2);
    test::await(repo->logout());
    EXPECT_FALSE(config()->localInstance().userLoggedInId.has_value());
}

TEST_F(ClientTest, SweepAsksEveryNeighbourOfAPrivateAddressWithoutContact) {
    registerWaiterServices(start());
    addresses->v4 = QStringLiteral("192.168.1.35");
    const auto found = test::await(waiterRepository()->scanMainDevices());
    EXPECT_TRUE(found.isEmpty());
    // Hosts 1 to 254 of the network less this device's own 35 leave 253.
    EXPECT_EQ(prober->asked.size(), 253);
    EXPECT_FALSE(prober->asked.contains(QStringLiteral("192.168.1.35")));
    EXPECT_TRUE(LanTargets::refused().isEmpty());
}

}  // namespace lanclient
