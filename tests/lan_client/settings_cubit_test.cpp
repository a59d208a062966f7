/*
 * Drives the connection settings through LocalConnectionsCubit and compares three things after a
 * step: the cubit's state, the connection stored in the config, and what really happened to the
 * server or the prober. A test stores a starting role first, then builds the cubit and awaits its
 * initialize, because that call reads the stored role and may already start a server or a sweep.
 * The main role is about the local server and its port, while the waiter and kitchen roles are
 * about finding and choosing a main device. Whether the server runs is asked of LocalServer's
 * static functions, so it is checked apart from what the cubit claims.
 */
#include <QCoroSignal>
#include <QTcpServer>

#include "app/core/i18n/locale_settings.h"
#include "app/presentation/local_connections/controller/local_connections_cubit.h"
#include "client_fixture.h"
#include "helper/async.h"
#include "support/fake_printing.h"
#include "support/test_gate.h"

namespace lanclient {

namespace {

// The settings of a device whose system reports 192.168.1.35: its sweeps
// go to the recording prober, which contacts nobody at such addresses.
class SettingsCubitTest : public ClientTest {
protected:
    // The address must be in place before a cubit initializes, since the device name and the range
    // of the sweep both come from it.
    void SetUp() override {
        ClientTest::SetUp();
        addresses->v4 = QStringLiteral("192.168.1.35");
        registerWaiterServices(0);
    }

    std::shared_ptr<LocalConnectionsCubit> makeCubit() {
        return std::make_shared<LocalConnectionsCubit>(config(), find<LocalDiscoveryService>());
    }

    // With no connection stored this gives a default model, so a test can read its fields without
    // checking first.
    LocalConnectionModel stored() {
        return config()->localInstance().localConnection.value_or(LocalConnectionModel{});
    }

    // The raw column text, for checks on the exact JSON that a parsed model would hide. It needs a
    // config row to exist.
    QString storedText() {
        return rows("SELECT local_connection FROM config")[0]["local_connection"]
            .get<std::string>()
            .c_str();
    }

    // A plain listener that holds a loopback port, so the server cannot.
    quint16 holdPort() {
        // Port 0 lets the system pick a free port, which the server is then told to use. The
        // listener is a member of the fixture, so the port stays taken after this method returns,
        // until the test closes it or ends.
        EXPECT_TRUE(holder.listen(test::loopback(), 0));
        usePort(holder.serverPort());
        return holder.serverPort();
    }

    QTcpServer holder;
    test::ToastRecorder toasts;
};

}  // namespace

TEST_F(SettingsCubitTest, FirstVisitNamesTheDeviceAfterItsAddress) {
    setConnection(false, LocalDeviceRole::main);
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    EXPECT_FALSE(cubit->state().isLoading);
    EXPECT_EQ(cubit->state().deviceName, QStringLiteral("Tovan-35"));
    EXPECT_EQ(cubit->state().localIp, QStringLiteral("192.168.1.35"));
    EXPECT_EQ(stored().localDeviceName, QStringLiteral("Tovan-35"));
    EXPECT_EQ(cubit->state().rolePageIndex(), 0);

    // The first visit stored a name, so it has to be blanked before a second cubit will make one
    // up again. With no address to take a number from, it falls back to a fixed name.
    addresses->v4.reset();
    test::await(config()->updateLocalConnection({.localDeviceName = QString()}));
    auto second = makeCubit();
    test::await(second->initialize());
    EXPECT_EQ(second->state().deviceName, QStringLiteral("Tovan-Device"));
}

TEST_F(SettingsCubitTest, TheSwitchStartsAndStopsTheServer) {
    setConnection(false, LocalDeviceRole::main);
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    ASSERT_FALSE(cubit->state().serverRunning);

    test::await(cubit->setEnabled(true));
    EXPECT_TRUE(LocalServer::isRunning());
    EXPECT_TRUE(cubit->state().serverRunning);
    EXPECT_TRUE(cubit->state().enabled);
    EXPECT_TRUE(stored().enabled);

    test::await(cubit->setEnabled(false));
    EXPECT_FALSE(LocalServer::isRunning());
    EXPECT_FALSE(cubit->state().serverRunning);
    EXPECT_FALSE(stored().enabled);
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

// The start fails only once the switch is turned on, so both the shown and the stored setting must
// return to off, with exactly one error toast.
TEST_F(SettingsCubitTest, AHeldPortTurnsTheSwitchBackOffWithAnError) {
    setConnection(false, LocalDeviceRole::main);
    holdPort();
    auto cubit = makeCubit();
    test::await(cubit->initialize());

    test::await(cubit->setEnabled(true));
    EXPECT_FALSE(LocalServer::isRunning());
    EXPECT_FALSE(cubit->state().enabled);
    EXPECT_FALSE(cubit->state().serverRunning);
    EXPECT_FALSE(stored().enabled);
    ASSERT_EQ(toasts.toasts.size(), 1);
    EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
    EXPECT_EQ(toasts.toasts[0].text, t.main.errorInServerDescription);
}

TEST_F(SettingsCubitTest, InitializeWithAHeldPortEndsLoadingAndKeepsTheStartUpFailure) {
    setConnection(true, LocalDeviceRole::main);
    holdPort();
    // The failure happens here, before a cubit exists. The cubit therefore has to pick it up from
    // LocalServer's last start error when it initializes.
    test::await(LocalServer::bootstrap());
    ASSERT_TRUE(LocalServer::lastStartError().has_value());

    auto cubit = makeCubit();
    test::await(cubit->initialize());
    EXPECT_FALSE(cubit->state().isLoading);
    EXPECT_FALSE(cubit->state().serverRunning);
    EXPECT_FALSE(cubit->state().startError.isEmpty());

    // Freed, the next start works and the kept failure goes.
    holder.close();
    test::await(LocalServer::bootstrap());
    EXPECT_FALSE(LocalServer::lastStartError().has_value());
    // The restart went past the cubit, so it is asked to read the server's status again before its
    // own error text is checked.
    test::await(cubit->refreshMainStatus());
    EXPECT_TRUE(cubit->state().startError.isEmpty());
}

// Begins with a running server and a leftover main device, so that the change of role has both to
// clear.
TEST_F(SettingsCubitTest, MainToWaiterStopsTheServerForgetsTheMainAndSweeps) {
    setConnection(true, LocalDeviceRole::main, QStringLiteral("Tovan-35"));
    test::await(config()->updateLocalConnection(
        {.mainDeviceIp = QStringLiteral("10.0.0.9"), .mainDeviceName = QStringLiteral("Old")}));
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    ASSERT_TRUE(LocalServer::isRunning());

    test::await(cubit->setRole(LocalDeviceRole::waiter));
    EXPECT_FALSE(LocalServer::isRunning());
    EXPECT_FALSE(stored().enabled);
    EXPECT_EQ(stored().mainDeviceIp, QString());
    EXPECT_EQ(cubit->state().rolePageIndex(), 1);
    EXPECT_FALSE(cubit->state().isScanning);
    EXPECT_EQ(prober->asked.size(), 253);
    // Comparing the text pins the key order too, and shows that the forgotten main device is
    // written as empty strings while the device keeps its name.
    EXPECT_EQ(storedText(),
              QStringLiteral(R"({"enabled":false,"role":"waiter","local_device_name":"Tovan-35",)"
                             R"("main_device_ip":"","main_device_name":""})"));
}

TEST_F(SettingsCubitTest, ConnectStoresThePairWithoutARequestAndDisconnectSweepsAgain) {
    setConnection(false, LocalDeviceRole::waiter, QStringLiteral("Tovan-35"));
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    // A waiter with no main device chosen sweeps during initialize, so later counts are measured
    // against this one.
    const int sweptBefore = prober->asked.size();
    EXPECT_EQ(sweptBefore, 253);

    test::await(cubit->connect(QStringLiteral("127.0.0.1"), QStringLiteral("Bar")));
    EXPECT_EQ(cubit->state().rolePageIndex(), 2);
    EXPECT_EQ(stored().mainDeviceIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored().mainDeviceName, QStringLiteral("Bar"));
    // An unchanged count and a client still disconnected show that choosing a main device only
    // stores it. Disconnecting then clears the address and sweeps once more, bringing the total to
    // 506.
    EXPECT_EQ(prober->asked.size(), sweptBefore);
    EXPECT_EQ(find<LocalClientService>()->state(), LocalClientConnectionState::disconnected);

    test::await(cubit->disconnect());
    EXPECT_EQ(cubit->state().rolePageIndex(), 1);
    EXPECT_EQ(stored().mainDeviceIp, QString());
    EXPECT_EQ(prober->asked.size(), 2 * sweptBefore);
}

// Page 2 is the page of a chosen main device, page 1 that of a waiter still looking for one. The
// stored address alone decides it here, as nothing is probed.
TEST_F(SettingsCubitTest, AKitchenWithAChosenMainOpensOnItsPageWithoutASweep) {
    setConnection(false, LocalDeviceRole::kitchen, QStringLiteral("K"));
    test::await(config()->updateLocalConnection(
        {.mainDeviceIp = QStringLiteral("127.0.0.1"), .mainDeviceName = QStringLiteral("Bar")}));
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    EXPECT_EQ(cubit->state().rolePageIndex(), 2);
    EXPECT_EQ(cubit->state().roleLabel(), t.kitchen);
    EXPECT_FALSE(cubit->state().enabled);
    EXPECT_TRUE(prober->asked.isEmpty());
}

// Every probe waits at a gate, so a sweep stays in flight as long as a test wants.
class GatedProber : public HostProber {
public:
    test::Gate gate;
    QCoro::Task<std::optional<QByteArray>> get(QString, quint16, QString, int) override {
        // The arguments are ignored: once let through, a probe reports that no host answered.
        co_await gate.passed();
        co_return std::nullopt;
    }
};

TEST_F(SettingsCubitTest, ASweepInFlightKeepsItsControllerUntilItEnds) {
    setConnection(false, LocalDeviceRole::main, QStringLiteral("Tovan-35"));
    // Hides the fixture's recording prober, so this cubit gets a discovery service of its own that
    // waits at the gate.
    auto prober = std::make_shared<GatedProber>();
    auto cubit = std::make_shared<LocalConnectionsCubit>(
        config(), std::make_shared<LocalDiscoveryService>(addresses, prober, find<AppSettings>()));
    // Awaiting the role change would never return while the gate is shut, so it runs detached. The
    // wait below makes sure the sweep has begun before the screen is closed.
    detach(cubit->setRole(LocalDeviceRole::waiter), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return cubit->state().isScanning; }));

    // The screen goes while its sweep waits on the network.
    cubit->close();
    // A weak pointer watches the cubit without keeping it alive. After the reset the test owns
    // nothing, so if it has not expired, the running sweep must be holding it.
    const std::weak_ptr<LocalConnectionsCubit> left = cubit;
    cubit.reset();
    EXPECT_FALSE(left.expired());

    // The gate is opened on each poll rather than once, so probes that reach it after an earlier
    // opening get through too. The cubit must be released when the sweep ends; otherwise this wait
    // times out.
    EXPECT_TRUE(test::waitUntil([&] {
        prober->gate.open();
        return left.expired();
    }));
}

}  // namespace lanclient
