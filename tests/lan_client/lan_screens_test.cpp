/*
 * Drives the local connection settings and the waiter screens as real widgets in one window, while
 * a real server or a stub answers on loopback. The fixture starts the server, registers services
 * and cubits, and mounts a navigator. A test then sets the stored connection and any replaced
 * service first, pushes a page, and polls until the cubit's state or the widgets show the expected
 * result. That order matters because the cubit factories look up their services at the moment they
 * run. Most results arrive through the event loop, so checks follow a wait, and shootAll repeats
 * the look of a page over languages and sizes.
 */
#include <QCoreApplication>
#include <QList>
#include <QCoroSignal>
#include <QLabel>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/presentation/auth/controller/auth_cubit.h"
#include "app/core/widgets/available_devices.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/toast_layer.h"
#include "app/presentation/local_connections/controller/local_connections_cubit.h"
#include "app/presentation/local_connections/screens/local_connections_setting_screen.h"
#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "app/presentation/waiter/screens/waiter_home_screen.h"
#include "app/presentation/waiter/screens/waiter_order_screen.h"
#include "app/presentation/waiter/waiter_routes.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "client_fixture.h"
#include "fake_main.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "kit_gallery/kit_host.h"
#include "support/render_checks.h"
#include "support/test_gate.h"

namespace lanclient {

namespace {

// One wide and one narrow layout. With the two languages, one shootAll call makes four rounds.
const QList<QSize> kSizes{{1920, 1080}, {400, 800}};

// A prober that holds every sweep at a gate while a test asks it to.
class HeldProber : public HostProber {
public:
    // Read once at the start of a probe. Clearing it affects later probes and does not release
    // those already waiting at the gate.
    bool hold = false;
    // Opening this releases the probes that stopped while hold was set.
    test::Gate gate;
    // Gives the real answers. SetUp puts the fixture's own prober here, so that one still sees the
    // probes that pass through.
    std::shared_ptr<HostProber> inner;
    QCoro::Task<std::optional<QByteArray>> get(QString address, quint16 port, QString path,
                                               int timeoutMs) override {
        // The wait comes before the inner call, so a held probe has not touched the network yet
        // and a sweep stays visibly in progress.
        if (hold) co_await gate.passed();
        co_return co_await inner->get(address, port, path, timeoutMs);
    }
};

// Builds a table list with one table per status, ids 1 to 6 in the order of the statuses. The
// totals come out as 0, 12.5, 25, 37.5, 50 and 32.775, which covers no amount, a whole amount and
// one that needs rounding.
QByteArray sixTables() {
    Json list = Json::array();
    const QStringList statuses{"empty", "open", "sent_to_kitchen", "preparing", "ready", "paid"};
    for (int i = 0; i < statuses.size(); ++i) {
        // The first name carries markup, so a label that interpreted it would show bold text
        // instead of the tags.
        const QString name = i == 0 ? QStringLiteral("<b>T1</b>") : QStringLiteral("طاولة %1").arg(i + 1);
        list.push_back(Json{{"table", {{"id", i + 1}, {"name_ar", name}, {"name_en", name}, {"branch_id", 1}}},
                            {"status", statuses[i]},
                            // The last one: 2 × 11.50 + 9.775, three decimals.
                            {"total", i == 0 ? 0.0 : (i == 5 ? 32.775 : 12.5 * i)}});
    }
    return QByteArray::fromStdString(dumpJson(list));
}

// Fixture that adds a window, a navigator and the screens' cubits to the client fixture. Its
// helpers work on the members below, so they can be used once SetUp has run.
class LanScreens : public ClientTest {
protected:
    // The base goes first because the server, the database and the registry used here come from
    // it. The window is built last, when a page pushed into it can find its services.
    void SetUp() override {
        ClientTest::SetUp();
        port = start();
        registerWaiterServices(port);
        held = std::make_shared<HeldProber>();
        // Wrapping the prober changes nothing until a test sets hold, since each call is otherwise
        // passed straight on.
        held->inner = prober;
        getIt().replaceInstance(std::make_shared<LocalDiscoveryService>(
            addresses, std::static_pointer_cast<HostProber>(held), find<AppSettings>()));
        registerCubits();
        // With this row the order screen has two category chips: the one for all categories and
        // this one.
        exec("INSERT INTO categories (id, name_ar, name_en, sort) VALUES (1, 'مشروبات', 'Drinks', 1)");
        host = std::make_unique<KitHost>();
        host->resize(1920, 1080);
        host->show();
        // The fixture does not delete this pointer itself. It is handed to the host below and must
        // not be used once TearDown has reset the host.
        nav = new Navigator(&AppRouter::buildPage);
        nav->setDialogHost(host->dialogs());
        host->setElement(nav);
        settle();
    }
    void TearDown() override {
        // Writes a screen started in the background end before the
        // database goes.
        QTest::qWait(300);
        // The widgets and their cubits go before the base fixture takes down the services and the
        // database they work with.
        host.reset();
        settle();
        QTest::qWait(100);
        // A failed assertion can leave shootAll halfway, with Arabic still set. The tests compare
        // English texts, so the language is put back here in any case.
        test::await(LocaleSettings::setLocale(AppLocale::en));
        ClientTest::TearDown();
    }

    // Registers the factories the pages draw their cubits from. Each lambda calls find when it
    // runs, not now, so a service replaced later in a test still reaches a cubit as long as the
    // replacement comes before the push.
    void registerCubits() {
        auto& r = getIt();
        r.replaceFactory<LocalConnectionsCubit>([] {
            return std::make_shared<LocalConnectionsCubit>(config(), find<LocalDiscoveryService>());
        });
        r.replaceFactory<WaiterHomeCubit>(
            [] { return std::make_shared<WaiterHomeCubit>(find<WaiterRepository>()); });
        r.replaceFactory<WaiterConnectionCubit>([] {
            return std::make_shared<WaiterConnectionCubit>(find<WaiterRepository>(), config());
        });
        r.replaceFactory<WaiterOrderCubit>([] {
            return std::make_shared<WaiterOrderCubit>(find<WaiterRepository>(), config());
        });
    }

    // This device as a waiter talking to another peer than the server.
    void useWaiterClientAt(quint16 peer) {
        // This client is aimed at the given port, while the one SetUp registered stays in the
        // registry. Only the repository is swapped, so find<LocalClientService>() does not return
        // this client.
        auto client = std::make_shared<LocalClientService>(
            clientOptions(peer), LocalClientService::registryCredentials());
        clients_.push_back(client);
        getIt().replaceInstance(std::make_shared<WaiterRepository>(
            client, find<CashierRepository>(), find<AuthRepository>(), config(),
            find<LocalDiscoveryService>()));
    }

    // Runs the event loop a few times without blocking, because handling one event can post
    // another. It does not wait for timers, network answers or animations; those need waitUntil or
    // qWait.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static void tap(QWidget* w) {
        // A failed assertion here returns from this helper alone. The test is marked as failed but
        // goes on with its next line.
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    template <typename W>
    W* push(PageRoute route) {
        // The push is a coroutine that is let run instead of awaited, so the test can go on and
        // work with the page while it is open.
        detach(nav->push(std::move(route)), QStringLiteral("test"));
        settle();
        // Null when the top page is of another type, which is why tests assert the result or wait
        // on it before relying on it.
        return qobject_cast<W*>(nav->topPage());
    }

    // Every language and size: the page as `ready` says it should be,
    // checked and saved.
    void shootAll(const QString& name, const std::function<bool()>& ready) {
        // The page stays open while language and size change under it, so this also exercises
        // translating and laying out a live page.
        for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
            test::await(LocaleSettings::setLocale(locale));
            for (QSize size : kSizes) {
                host->resize(size);
                settle();
                // ready is checked again after each change, because a new language or size may
                // rebuild what the page shows. On a timeout shootAll returns early and leaves the
                // language and size as they are.
                ASSERT_TRUE(test::waitUntil(ready)) << name.toStdString();
                // The shot shows the pages where they stand, not in a move.
                ASSERT_TRUE(test::waitUntil([this] {
                    // Looked up afresh on each poll. With no such widget in the window, none_of is
                    // true and the wait ends at once.
                    const QList<SlidingPages*> moving = host->findChildren<SlidingPages*>();
                    return std::none_of(moving.begin(), moving.end(),
                                        [](const SlidingPages* pages) { return pages->sliding(); });
                })) << name.toStdString();
                settle();
                const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
                // Shots land in a folder next to the test program.
                test::saveShot(host.get(), QCoreApplication::applicationDirPath() +
                                               QStringLiteral("/lan_client_screens"),
                               name, lang);
                test::expectRenderedCleanly(host.get(), name + QLatin1Char('_') + lang);
            }
        }
        // Callers go on comparing English texts in the wide window after the shots, so both are
        // restored.
        test::await(LocaleSettings::setLocale(AppLocale::en));
        host->resize(1920, 1080);
        settle();
    }

    // What the window's toast layer shows now.
    QString shownToast() const {
        // Gives an empty string when no toast is up or it has no label, so it can be polled
        // against an expected text without a null check.
        QWidget* box = host->toasts()->current();
        QLabel* label = box ? box->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // The id must match what the tests look for elsewhere, such as table_id = 7 in the database
    // and /local/tables/7/order in the fake main device. There is no English name, so titles have
    // just the Arabic one to show.
    static TablesModel table7() {
        TablesModel t7;
        t7.id = 7;
        t7.nameAr = QStringLiteral("ب");
        t7.branchId = 1;
        return t7;
    }

    // Port of the server started in SetUp. Tests that restart the server or use a stub work with
    // another one.
    quint16 port = 0;
    std::shared_ptr<HeldProber> held;
    std::unique_ptr<KitHost> host;
    Navigator* nav = nullptr;
};

}  // namespace

// Walks the settings from a running main device, through switched off and on again, to a waiter
// that scans. The stacked pages checked here are 0 for the main role and 1 for the device search.
TEST_F(LanScreens, SettingsPagesFollowTheRole) {
    addresses->v4 = QStringLiteral("127.0.0.2");
    setConnection(true, LocalDeviceRole::main, QStringLiteral("Tovan-Main"));
    auto* screen = push<LocalConnectionsSettingScreen>(LocalConnectionsSettingRoute());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->cubit().state().isLoading; }));
    EXPECT_EQ(screen->pages()->currentIndex(), 0);
    EXPECT_TRUE(screen->cubit().state().serverRunning);
    EXPECT_EQ(screen->statusDot()->property("dotColor").value<QColor>(), QColor::fromRgba(0xFF10B981));
    // Just the ending is compared, as the text before it depends on the address. It must name the
    // port the server really listens on.
    EXPECT_TRUE(screen->serverStatusText()->text().endsWith(QStringLiteral(" • :") +
                                                            QString::number(LocalServer::port())));
    shootAll(QStringLiteral("settings_main"), [&] { return screen->pages()->currentIndex() == 0; });

    // The switch off: stopped, grey.
    screen->details()->connectionSwitch()->click();
    // The server stops first and the cubit learns of it afterwards, so the two are waited for
    // separately before the colour is read.
    ASSERT_TRUE(test::waitUntil([&] { return !LocalServer::isRunning(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->cubit().state().serverRunning; }));
    EXPECT_EQ(screen->statusDot()->property("dotColor").value<QColor>(), QColor::fromRgba(0xFFC1C2C3));
    EXPECT_EQ(screen->serverStatusText()->text(), t.enableLocalConnection);

    // Back on for the sweep to find this very device at 127.0.0.1.
    test::await(screen->cubit().setEnabled(true));
    ASSERT_TRUE(LocalServer::isRunning());
    // The port is read again because the server has been restarted. The discovery service is then
    // built anew, and the page is popped and pushed so that a new cubit picks that service up.
    usePort(LocalServer::port());
    getIt().replaceInstance(std::make_shared<LocalDiscoveryService>(
        addresses, std::static_pointer_cast<HostProber>(held), find<AppSettings>()));
    nav->pop();
    settle();
    screen = push<LocalConnectionsSettingScreen>(LocalConnectionsSettingRoute());

    // To waiter: the sweep runs (held here, to show it) and page 1 shows.
    held->hold = true;
    // The role is changed once loading is over, so the pick acts on the loaded settings.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->cubit().state().isLoading; }));
    screen->details()->typeList()->pick(1);
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit().state().isScanning; }));
    // Leaving the main role has already stopped the server while the sweep is still held.
    EXPECT_FALSE(LocalServer::isRunning());
    shootAll(QStringLiteral("settings_scanning"), [&] { return screen->pages()->currentIndex() == 1; });
    // Both steps are needed: clearing hold lets new probes through, and opening the gate frees the
    // ones already waiting. With the gate left shut the scan would not end.
    held->hold = false;
    held->gate.open();
    // A longer limit than the default, since a sweep has many addresses to ask.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->cubit().state().isScanning; }, 20000));
    ASSERT_EQ(screen->cubit().state().discoveredDevices.size(), 0);
}

// Covers the waiter's side of the settings: find a main device, refuse to connect without a
// choice, connect, and disconnect. The pages go from 1 for the list to 2 for the chosen device and
// back to 1.
TEST_F(LanScreens, SettingsListFoundDevicesAndConnectWithoutARequest) {
    // Opening the settings of a waiter stops this process's own server, so
    // the main device found here is a stub that answers the sweep.
    test::RawHttpServer mainDevice([](const QByteArray&, const QByteArray& path) {
        // The name given here is what has to end up as mainDeviceName after connecting. Other
        // paths get 404, so nothing beyond discovery works on this stub.
        if (path == "/discover")
            return test::RawAnswer::http(200, "application/json",
                                         R"({"name":"Bar","role":"main","port":1,"ip":""})");
        return test::RawAnswer::http(404, "application/json", "{}");
    });
    addresses->v4 = QStringLiteral("127.0.0.2");
    // The stub has to listen before the discovery service is built, since its port is known only
    // then.
    usePort(mainDevice.start());
    getIt().replaceInstance(std::make_shared<LocalDiscoveryService>(
        addresses, std::static_pointer_cast<HostProber>(held), find<AppSettings>()));
    // The markup in the name is there for the literal check further down.
    setConnection(false, LocalDeviceRole::waiter, QStringLiteral("<i>Peer</i>"));
    auto* screen = push<LocalConnectionsSettingScreen>(LocalConnectionsSettingRoute());
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit().state().discoveredDevices.size() == 1; }, 20000));
    EXPECT_EQ(screen->cubit().state().discoveredDevices[0].value("ip"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(screen->details()->addressLabel()->text(), QStringLiteral("127.0.0.2"));
    shootAll(QStringLiteral("settings_devices"), [&] {
        return screen->pages()->currentIndex() == 1 && screen->availableDevices()->tiles().size() == 1;
    });
    // The device name from data shows literally.
    bool literal = false;
    // Text alone would not prove it: a label in a rich format returns the same text() but draws it
    // in italics. Hence one label has to match in both text and format.
    for (QLabel* label : screen->details()->findChildren<QLabel*>())
        literal = literal || (label->text() == QStringLiteral("<i>Peer</i>") &&
                              label->textFormat() == Qt::PlainText);
    EXPECT_TRUE(literal);

    // Connect with no marked row: the snack bar, nothing stored.
    tap(screen->availableDevices()->connectButton());
    EXPECT_EQ(config()->localInstance().localConnection->mainDeviceIp, QString());
    QWidget* bar = host->toasts()->current();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("snackBar"));
    ASSERT_TRUE(bar->findChild<QLabel*>());
    EXPECT_EQ(bar->findChild<QLabel*>()->text(), t.pleaseSelectDeviceToConnect);

    // The same button as before, now with a row marked, so the choice is the one thing that
    // differs from the refused attempt.
    screen->availableDevices()->choose(0);
    tap(screen->availableDevices()->connectButton());
    // The choice is written asynchronously, so the stored configuration is polled instead of being
    // read right after the click.
    ASSERT_TRUE(test::waitUntil([&] {
        return config()->localInstance().localConnection->mainDeviceIp == QStringLiteral("127.0.0.1");
    }));
    EXPECT_EQ(screen->pages()->currentIndex(), 2);
    EXPECT_EQ(config()->localInstance().localConnection->mainDeviceName, QStringLiteral("Bar"));
    // The details card keeps this device's own address; the chosen main
    // device's shows on its page.
    EXPECT_EQ(screen->details()->addressLabel()->text(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(screen->connectedMainIpLabel()->text(), QStringLiteral("127.0.0.1"));
    // Choosing a main device on this screen stores it and opens no connection.
    EXPECT_EQ(find<LocalClientService>()->state(), LocalClientConnectionState::disconnected);
    shootAll(QStringLiteral("settings_connected"), [&] { return screen->pages()->currentIndex() == 2; });

    tap(screen->disconnectButton());
    ASSERT_TRUE(test::waitUntil([&] { return screen->pages()->currentIndex() == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return screen->cubit().state().discoveredDevices.size() == 1; }, 20000));
}

// Forces the server's start to fail by occupying its port, then expects the main page to show the
// stored error in place of a running server.
TEST_F(LanScreens, AStartUpFailureShowsOnTheMainPage) {
    QTcpServer holder;
    // Port 0 lets the system pick a free port, which this socket then holds for the rest of the
    // test.
    ASSERT_TRUE(holder.listen(test::loopback(), 0));
    // The running server is closed first, so that bootstrap has to listen anew and meets the
    // occupied port.
    test::await(LocalServer::close());
    usePort(holder.serverPort());
    setConnection(true, LocalDeviceRole::main, QStringLiteral("M"));
    test::await(LocalServer::bootstrap());
    auto* screen = push<LocalConnectionsSettingScreen>(LocalConnectionsSettingRoute());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->cubit().state().isLoading; }));
    EXPECT_TRUE(screen->startErrorLabel()->isVisible());
    EXPECT_EQ(screen->startErrorLabel()->text(), t.main.errorInServer);
    EXPECT_FALSE(screen->cubit().state().serverRunning);
    // Frees the port and starts once more, so the test does not end in the failed state it set up.
    holder.close();
    test::await(LocalServer::bootstrap());
}

// Takes one open home screen through not connected, a failed attempt, and connected without a
// session. The banner and the wifi icon are checked apart, because they answer different
// questions.
TEST_F(LanScreens, WaiterHomeShowsEachConnectionCase) {
    setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
    auto* home = push<WaiterHomeScreen>(WaiterHomeRoute());
    ASSERT_TRUE(home);
    ASSERT_TRUE(test::waitUntil([&] { return !home->homeCubit().state().isLoading; }));
    EXPECT_TRUE(home->banner()->isVisible());
    EXPECT_EQ(home->banner()->text(), QStringLiteral("Main cashier is disconnected"));
    EXPECT_TRUE(home->tableCards().isEmpty());
    EXPECT_EQ(home->header()->wifiColor(), QColor::fromRgba(0xFF5A5D61));
    EXPECT_EQ(home->header()->nameLabel()->toolTip(), QStringLiteral("waiter"));
    EXPECT_EQ(home->header()->logoutButton()->toolTip(), t.logout);
    EXPECT_EQ(home->header()->connectionButton()->toolTip(), t.localConnection);
    EXPECT_EQ(home->header()->syncButton()->toolTip(), t.syncData);
    // The state was already waited for above and nothing is pending, so the condition is simply
    // true.
    shootAll(QStringLiteral("waiter_home_disconnected"), [] { return true; });

    // A failed attempt turns the icon red.
    test::await(home->connectionCubit().connect(QStringLiteral("127.0.0.3"), QStringLiteral("X")));
    EXPECT_EQ(home->header()->wifiColor(), QColor::fromRgba(0xFFE92727));

    // Removed before connecting, so that the home finds no session once the link is up.
    exec("DELETE FROM sessions");
    test::await(home->connectionCubit().connect(QStringLiteral("127.0.0.1"), QStringLiteral("Bar")));
    // Connected and no session are waited for together, as the link can be up before the session
    // has been read.
    ASSERT_TRUE(test::waitUntil([&] { return home->homeCubit().state().isConnected &&
                                             !home->homeCubit().state().hasActiveSession; }));
    EXPECT_EQ(home->banner()->text(), QStringLiteral("No active session on the main cashier"));
    EXPECT_TRUE(home->tableCards().isEmpty());
    // The icon follows the link alone. It shows the connected colour here although there is no
    // session and no table to show.
    EXPECT_EQ(home->header()->wifiColor(), QColor::fromRgba(0xFF10B981));
    shootAll(QStringLiteral("waiter_home_no_session"), [] { return true; });
}

// Serves one table per status from a stub and checks the cards drawn from it: name, border, total
// and status text.
TEST_F(LanScreens, WaiterHomeGridShowsEveryStateAndNamesLiterally) {
    // The lambda refers to the stub it is passed to. That works because it first runs when a
    // request arrives, after the stub has been built.
    test::RawHttpServer stub([&stub](const QByteArray&, const QByteArray& path) {
        if (path == "/local/health") return test::RawAnswer::http(200, "application/json", R"({"status":"ok"})");
        // The upgrade answer is made from the head of the very request being served, so it cannot
        // be a fixed reply like the others.
        if (path == "/local/events") return upgradeThen({})(stub.requestHead());
        if (path == "/local/session/current")
            return test::RawAnswer::http(200, "application/json", R"({"session_id":1,"branch_id":1})");
        if (path == "/local/tables") return test::RawAnswer::http(200, "application/json", sixTables());
        return test::RawAnswer::http(404, "application/json", "{}");
    });
    useWaiterClientAt(stub.start());
    setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
    // Stored before the page is pushed. The test makes no connect call of its own, so the home has
    // to reach the stub through this setting.
    test::await(config()->updateLocalConnection(
        {.mainDeviceIp = QStringLiteral("127.0.0.1"), .mainDeviceName = QStringLiteral("Bar")}));
    auto* home = push<WaiterHomeScreen>(WaiterHomeRoute());
    ASSERT_TRUE(test::waitUntil([&] { return home->tableCards().size() == 6; }));
    EXPECT_FALSE(home->banner()->isVisible());
    // The cards keep the order of sixTables, so an index here stands for the same status there.
    const auto cards = home->tableCards();
    EXPECT_EQ(cards[0]->nameLabel()->text(), QStringLiteral("<b>T1</b>"));
    EXPECT_EQ(cards[0]->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(cards[0]->borderColor(), QColor::fromRgba(0xFFEEA26D));
    EXPECT_EQ(cards[1]->borderColor(), QColor::fromRgba(0xFFE7EAEC));
    // An empty table has no total label at all, not one that reads 0. The others are therefore
    // checked for null before their text is read.
    EXPECT_EQ(cards[0]->totalLabel(), nullptr);
    ASSERT_TRUE(cards[1]->totalLabel());
    // Totals in the one amount format.
    EXPECT_EQ(cards[1]->totalLabel()->text(), QStringLiteral("12.50"));
    // 12.5 × 2 is 25, and a whole amount is shown without decimals, while 12.5 above keeps two.
    EXPECT_EQ(cards[2]->totalLabel()->text(), QStringLiteral("25"));
    ASSERT_TRUE(cards[5]->totalLabel());
    // 32.775 has three decimals and is shown rounded up to the cent.
    EXPECT_EQ(cards[5]->totalLabel()->text(), QStringLiteral("32.78"));
    // Same order as the statuses in sixTables. Note that "open" reads as "Occupied".
    const QStringList labels{"Empty", "Occupied", "Sent to kitchen", "Preparing", "Ready", "Paid"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cards[i]->statusLabel()->text(), labels[i]);
    shootAll(QStringLiteral("waiter_home_tables"), [&] { return home->tableCards().size() == 6; });
}

// Checks the connection sheet's list and layout, then the order screen in its two forms: locked
// after sending, and editable for a table without an order.
TEST_F(LanScreens, ConnectionSheetAndOrderScreens) {
    addresses->v4 = QStringLiteral("127.0.0.2");
    // The server from SetUp is the device to be found here, so discovery is pointed at its port
    // and built again.
    usePort(port);
    getIt().replaceInstance(std::make_shared<LocalDiscoveryService>(
        addresses, std::static_pointer_cast<HostProber>(held), find<AppSettings>()));
    setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
    auto* home = push<WaiterHomeScreen>(WaiterHomeRoute());
    ASSERT_TRUE(test::waitUntil([&] { return !home->homeCubit().state().isLoading; }));
    showWaiterConnectionSheet(home->header()->connectionButton());
    settle();
    ASSERT_TRUE(home->connectionSheet());
    ASSERT_TRUE(test::waitUntil([&] { return home->connectionSheet()->deviceRows().size() == 1; }, 20000));
    EXPECT_FALSE(home->connectionSheet()->reconnectButton()->isVisible());
    // The sheet opened while scanning and grew with the found device: its
    // last button is whole inside it, in every language and size.
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : kSizes) {
            host->resize(size);
            settle();
            // settle handles just what is already pending. The sheet gets real time here to take
            // its new size before it is measured.
            QTest::qWait(250);
            QWidget* rescan = home->connectionSheet()->rescanButton();
            // Climbs from the sheet to the panel that frames it. The loop ends in null when no
            // parent has that name, which the assertion below catches.
            QWidget* panel = home->connectionSheet()->parentWidget();
            while (panel && panel->objectName() != QStringLiteral("bottomSheetPanel"))
                panel = panel->parentWidget();
            ASSERT_TRUE(panel);
            ASSERT_TRUE(rescan->isVisible());
            // The button's rectangle is moved into the panel's coordinates so that the two can be
            // compared. mapTo needs the panel to be an ancestor, which the climb above ensures.
            const QRect inPanel(rescan->mapTo(panel, QPoint(0, 0)), rescan->size());
            EXPECT_TRUE(panel->rect().contains(inPanel))
                << size.width() << " " << inPanel.bottom() << " > " << panel->height();
        }
    }
    test::await(LocaleSettings::setLocale(AppLocale::en));
    host->resize(1920, 1080);
    settle();
    shootAll(QStringLiteral("waiter_connection_sheet"),
             [&] { return home->connectionSheet() && home->connectionSheet()->deviceRows().size() == 1; });
    nav->pop();
    settle();

    // A sent order is locked; a free table is editable.
    ASSERT_TRUE(test::await(find<WaiterRepository>()->connectToMain(QStringLiteral("127.0.0.1"))));
    // The order is saved first and sent second; it is the sending that locks it. Both go through
    // the repository, so the screen pushed below meets an order that already exists.
    test::await(find<WaiterRepository>()->saveOrder({CashierCartItem::fromJson(line(10, 2))}, 4, 2));
    test::await(find<WaiterRepository>()->sendToKitchen(4));
    TablesModel t4;
    t4.id = 4;
    t4.nameAr = QStringLiteral("أ");
    t4.branchId = 1;
    auto* locked = push<WaiterOrderScreen>(WaiterOrderRoute(t4, 1, 2));
    ASSERT_TRUE(locked);
    ASSERT_TRUE(test::waitUntil([&] { return locked->cart()->lines().size() == 1 && !locked->cubit().state().isLoadingProducts; }));
    EXPECT_FALSE(locked->cubit().state().canEditCart());
    // A locked line shows its quantity as "x2", while an editable one shows a bare "2".
    EXPECT_EQ(locked->cart()->lines()[0].quantity->text(), QStringLiteral("x2"));
    // The plus button is not created for a locked line, so this pointer has to be checked before
    // use on lines that may be locked.
    EXPECT_EQ(locked->cart()->lines()[0].plus, nullptr);
    EXPECT_TRUE(locked->sendButton()->params().isDisabled);
    shootAll(QStringLiteral("waiter_order_locked"), [&] { return locked->cart()->lines().size() == 1; });
    nav->pop();
    settle();

    const TablesModel t7 = table7();
    auto* open = push<WaiterOrderScreen>(WaiterOrderRoute(t7, 1, 2));
    // The tile is waited for because the products load after the page has been pushed.
    ASSERT_TRUE(test::waitUntil([&] { return open->productTiles().size() == 1; }));
    ASSERT_TRUE(open->productTiles()[0]->isVisible());
    tap(open->productTiles()[0]);
    ASSERT_TRUE(test::waitUntil([&] { return open->cart()->lines().size() == 1; }));
    EXPECT_TRUE(open->cubit().state().canEditCart());
    EXPECT_FALSE(open->sendButton()->params().isDisabled);
    shootAll(QStringLiteral("waiter_order_editable"), [&] { return open->cart()->lines().size() == 1; });
}

// The order screen in each language: a table keeps its Arabic name, without
// the title's word for table twice, and the all-categories chip reads in
// the interface language while a category keeps its Arabic name.
TEST_F(LanScreens, TheOrderScreenNamesInTheChosenLanguage) {
    usePort(port);
    ASSERT_TRUE(test::await(find<WaiterRepository>()->connectToMain(QStringLiteral("127.0.0.1"))));
    TablesModel table = table7();
    table.nameAr = QStringLiteral("طاولة 1");
    auto* order = push<WaiterOrderScreen>(WaiterOrderRoute(table, 1, 2));
    ASSERT_TRUE(order);
    // Expected texts for one language: the title, shared by the screen and its cart, and the chip
    // for all categories.
    struct Case {
        AppLocale locale;
        QString title;
        QString all;
    };
    for (const Case& c : {Case{AppLocale::ar, QStringLiteral("طلب - طاولة 1"), QStringLiteral("كل الفئات")},
                          Case{AppLocale::en, QStringLiteral("Order - Table طاولة 1"),
                               QStringLiteral("All Categories")}}) {
        // The page was pushed once, before the loop, so the texts have to change on a page that is
        // already open.
        test::await(LocaleSettings::setLocale(c.locale));
        settle();
        // Two chips are the one for all categories and the one category from SetUp. They are
        // polled because they may be rebuilt after the language changes.
        ASSERT_TRUE(test::waitUntil([&] {
            return order->categoryChips().size() == 2 && order->productTiles().size() == 1;
        }));
        EXPECT_EQ(order->titleLabel()->text(), c.title);
        EXPECT_EQ(order->cart()->headerLabel()->text(), c.title);
        EXPECT_EQ(order->categoryChips()[0]->nameLabel()->fullText(), c.all);
        EXPECT_EQ(order->categoryChips()[1]->nameLabel()->fullText(), QStringLiteral("مشروبات"));
    }
    shootAll(QStringLiteral("waiter_order_texts"),
             [&] { return order->categoryChips().size() == 2; });
}

// The waiter's road, through the real widgets and the real server on
// loopback: find the main device, open a table, order, send to the kitchen.
TEST_F(LanScreens, WaiterMainPathOverLoopback) {
    addresses->v4 = QStringLiteral("127.0.0.2");
    setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
    auto* home = push<WaiterHomeScreen>(WaiterHomeRoute());
    ASSERT_TRUE(test::waitUntil([&] { return !home->homeCubit().state().isLoading; }));
    EXPECT_FALSE(home->homeCubit().state().isConnected);

    // Opened by a click on the header's button, as a waiter would do it, not by calling the
    // function that shows the sheet.
    tap(home->header()->connectionButton());
    ASSERT_TRUE(home->connectionSheet());
    ASSERT_TRUE(test::waitUntil([&] { return home->connectionSheet()->deviceRows().size() == 1; }, 20000));
    QStringList rowTexts;
    for (QLabel* label : home->connectionSheet()->deviceRows()[0]->findChildren<QLabel*>())
        rowTexts << label->text();
    EXPECT_TRUE(rowTexts.contains(QStringLiteral("127.0.0.1")));
    // The sweep must not leave loopback. The list cannot be empty at this point, since a device
    // has been found.
    EXPECT_TRUE(std::all_of(prober->asked.begin(), prober->asked.end(), [](const QString& a) {
        return a.startsWith(QLatin1String("127.0.0."));
    }));
    tap(home->connectionSheet()->deviceRows()[0]);
    // The sheet may be gone or merely hidden at the moment of the poll, so the pointer is tested
    // before its visibility.
    ASSERT_TRUE(test::waitUntil([&] { return !home->connectionSheet() || !home->connectionSheet()->isVisible(); }));
    EXPECT_EQ(config()->localInstance().localConnection->mainDeviceIp, QStringLiteral("127.0.0.1"));

    ASSERT_TRUE(test::waitUntil([&] { return home->tableCards().size() == 2; }));
    WaiterTableCard* card4 = home->tableCards()[0];
    // The checks below read table 4 in the database, so the first card has to be that table.
    ASSERT_EQ(card4->table().table.id, 4);
    tap(card4);
    // The tap starts work that ends in a new page, so the top page is polled until it has the
    // right type and is fetched after that.
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<WaiterOrderScreen*>(nav->topPage()); }));
    auto* order = qobject_cast<WaiterOrderScreen*>(nav->topPage());
    ASSERT_TRUE(test::waitUntil([&] { return order->productTiles().size() == 1; }));
    tap(order->productTiles()[0]);
    ASSERT_TRUE(test::waitUntil([&] { return order->cart()->lines().size() == 1; }));
    // Raises the one line from 1 to 2 and must not add a second line, which the wait below checks
    // as well.
    tap(order->cart()->lines()[0].plus);
    ASSERT_TRUE(test::waitUntil([&] {
        return order->cart()->lines().size() == 1 && order->cart()->lines()[0].quantity->text() == "2";
    }));
    tap(order->sendButton());

    // A successful send closes the order screen and leaves the home as the single page.
    ASSERT_TRUE(test::waitUntil([&] { return nav->pageCount() == 1; }));
    // Read straight from the server's database, to show that the order got there and not just onto
    // the screen.
    const Rows stored = rows("SELECT status, items FROM table_orders WHERE table_id = 4");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["status"], "sent_to_kitchen");
    // The home was not told to reload by the test; its card has to take on the new status by
    // itself. The cards are fetched on each poll, since they may have been replaced.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto cards = home->tableCards();
        return !cards.isEmpty() && cards[0]->statusLabel()->text() == QStringLiteral("Sent to kitchen");
    }));
}

// Logging out has to clear the stored user and replace the whole page stack, so that no step back
// leads to the home.
TEST_F(LanScreens, LogoutLeavesOnlyTheSignIn) {
    // No other test here goes to the sign-in page, so this factory is registered in the test and
    // not in registerCubits.
    getIt().replaceFactory<AuthCubit>(
        [] { return std::make_shared<AuthCubit>(find<AuthRepository>()); });
    setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
    auto* home = push<WaiterHomeScreen>(WaiterHomeRoute());
    ASSERT_TRUE(test::waitUntil([&] { return !home->homeCubit().state().isLoading; }));
    tap(home->header()->logoutButton());
    // The route is tested for null first, as the stack may be empty while it is being replaced.
    ASSERT_TRUE(test::waitUntil([&] { return nav->topRoute() && nav->topRoute()->name == "SignInRoute"; }));
    EXPECT_EQ(nav->pageCount(), 1);
    // The cast gives null if the route carries arguments of another type, so the assertion also
    // covers the type.
    const auto* args = dynamic_cast<const SignInRouteArgs*>(nav->topRoute()->args.get());
    ASSERT_TRUE(args);
    EXPECT_FALSE(args->isFirstTime);
    EXPECT_FALSE(config()->localInstance().userLoggedInId.has_value());
}

// The main device goes away between filling the cart and sending it. The waiter has to be told,
// and must not lose the page or its lines.
TEST_F(LanScreens, AFailedSendKeepsTheOrderScreenWithItsLines) {
    ASSERT_TRUE(test::await(find<WaiterRepository>()->connectToMain(QStringLiteral("127.0.0.1"))));
    const TablesModel t7 = table7();
    auto* order = push<WaiterOrderScreen>(WaiterOrderRoute(t7, 1, 2));
    ASSERT_TRUE(test::waitUntil([&] { return order->productTiles().size() == 1; }));
    tap(order->productTiles()[0]);
    ASSERT_TRUE(test::waitUntil([&] { return order->cart()->lines().size() == 1; }));
    // Closed once the line is in the cart, so it is the sending that fails and not the loading of
    // the screen.
    test::await(LocalServer::close());

    tap(order->sendButton());
    // isSaving is also false before the send starts, so it proves nothing alone. The toast shows
    // that the attempt has ended in a failure.
    ASSERT_TRUE(test::waitUntil([&] {
        return !order->cubit().state().isSaving &&
               shownToast() == QStringLiteral("Main cashier is disconnected");
    }));
    EXPECT_EQ(nav->topPage(), order);
    EXPECT_EQ(order->cart()->lines().size(), 1);
}

// Lines of sub-cent prices show their own cents, and the cart, the stored
// order and the table's card hold the sum of those: 13.23 + 16.68 + 11.50 is
// 41.41 (the unrounded prices add up to 41.40). Once sent, a tapped product
// says why the order no longer changes here.
TEST_F(LanScreens, AnOrderIsTheSumOfItsLinesInCentsAndASentOneSaysItIsLocked) {
    // Three products besides the fixture's own one, which makes the four tiles waited for below.
    exec("INSERT INTO products (id, name_ar, name_en, barcode, category_id, unit_measure_id, "
         "is_multivariate) VALUES (2, 'كعكة', 'Cake', '222', 1, 1, 0), "
         "(3, 'تمر', 'Dates', '333', 1, 1, 0), (4, 'شاي', 'Tea', '444', 1, 1, 1)");
    // With 15 percent tax, 11.5 becomes 13.225 and shows as 13.23, 14.5 becomes 16.675 and shows
    // as 16.68, and 10 becomes 11.50. Two of the three round up, which is what makes the two ways
    // of adding differ by a cent.
    exec("INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en, "
         "is_taxable, tax, price_details) VALUES (30, 2, 1, 'كعكة', 'Cake', 1, 15, ?), "
         "(31, 3, 1, 'تمر', 'Dates', 1, 15, ?), (32, 4, 1, 'شاي كبير', 'Tea large', 1, 15, ?)",
         {priceDetails(11.5), priceDetails(14.5), priceDetails(10)});
    ASSERT_TRUE(test::await(find<WaiterRepository>()->connectToMain(QStringLiteral("127.0.0.1"))));
    const TablesModel t7 = table7();
    auto* order = push<WaiterOrderScreen>(WaiterOrderRoute(t7, 1, 2));
    ASSERT_TRUE(test::waitUntil([&] { return order->productTiles().size() == 4; }));
    // Finds a tile by its shown name, so the test does not depend on the order of the tiles. A
    // missing name gives null, which tap reports as a failure.
    const auto tileNamed = [&](const QString& name) -> WaiterProductTile* {
        for (WaiterProductTile* tile : order->productTiles())
            if (tile->nameLabel()->text() == name) return tile;
        return nullptr;
    };
    const QStringList names{"Cake", "Dates", "Tea"};
    for (int i = 0; i < names.size(); ++i) {
        tap(tileNamed(names[i]));
        // Each line is awaited before the next tap, so the cart keeps the order of the names and
        // the totals below can be compared as a list.
        ASSERT_TRUE(test::waitUntil([&] { return order->cart()->lines().size() == i + 1; }));
    }
    QStringList shown;
    for (const auto& line : order->cart()->lines()) shown << line.total->text();
    EXPECT_EQ(shown, (QStringList{"13.23", "16.68", "11.50"}));
    EXPECT_EQ(order->cart()->totalLabel()->text(), QStringLiteral("41.41"));

    tap(order->sendButton());
    // Waits for both ends: the stored status on the server and the end of saving on the screen.
    ASSERT_TRUE(test::waitUntil([&] {
        return rows("SELECT status FROM table_orders WHERE table_id = 7 AND "
                    "status = 'sent_to_kitchen'").size() == 1 &&
               !order->cubit().state().isSaving;
    }));
    // Comparing the dumped number catches a stored sum with a stray floating-point tail, which a
    // comparison with a tolerance would let pass.
    EXPECT_EQ(rows("SELECT total FROM table_orders WHERE table_id = 7")[0]["total"].dump(), "41.41");

    // A new screen for the same table, so its lines and total come from the stored order and not
    // from the cart that was just filled.
    auto* locked = push<WaiterOrderScreen>(WaiterOrderRoute(t7, 1, 2));
    ASSERT_TRUE(test::waitUntil([&] {
        return locked->cart()->lines().size() == 3 && locked->productTiles().size() == 4;
    }));
    EXPECT_EQ(locked->cart()->totalLabel()->text(), QStringLiteral("41.41"));
    // Clicked without the settle that tap adds, so the polling for the toast starts right after
    // the click.
    QTest::mouseClick(locked->productTiles()[0], Qt::LeftButton, {},
                      locked->productTiles()[0]->rect().center());
    ASSERT_TRUE(test::waitUntil([&] {
        return shownToast() ==
               QStringLiteral("This order was sent to the kitchen and cannot be changed here");
    }));
    // The tapped product was not added: the three sent lines are still all there is.
    EXPECT_EQ(locked->cart()->lines().size(), 3);
}

// Connected, but the main device fails every read of its session: the home
// says so and that it tries again, with no table and no "no tables" text.
TEST_F(LanScreens, WaiterHomeSaysAReadFailedWhileConnected) {
    FakeMain main;
    // The event channel opens normally, so the link counts as up while the calls below fail.
    main.events = upgradeThen({});
    main.calls = [](const QByteArray&) {
        return test::RawAnswer::http(500, "application/json", R"({"message":"boom"})");
    };
    // The repository is swapped before the push, because the home's cubits take it when they are
    // created.
    useWaiterClientAt(main.server.start());
    setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
    test::await(config()->updateLocalConnection({.mainDeviceIp = QStringLiteral("127.0.0.1")}));
    auto* home = push<WaiterHomeScreen>(WaiterHomeRoute());
    ASSERT_TRUE(test::waitUntil([&] { return home->homeCubit().state().readFailed; }));
    settle();
    EXPECT_TRUE(home->homeCubit().state().isConnected);
    EXPECT_TRUE(home->banner()->isVisible());
    EXPECT_EQ(home->banner()->text(),
              QStringLiteral("Could not read from the main cashier, trying again…"));
    EXPECT_TRUE(home->tableCards().isEmpty());
    // Still the connected colour: a failed read is told by the banner, not by the icon.
    EXPECT_EQ(home->header()->wifiColor(), QColor::fromRgba(0xFF10B981));
    shootAll(QStringLiteral("waiter_home_read_failed"),
             [&] { return home->homeCubit().state().readFailed; });
}

// A table's order that could not be read: the screen says so, nothing can be
// sent over it, and "Try again" reads it.
TEST_F(LanScreens, AnOrderThatCouldNotBeReadSaysSoAndTryAgainReadsIt) {
    ASSERT_TRUE(test::await(find<WaiterRepository>()->connectToMain(QStringLiteral("127.0.0.1"))));
    // Saved and read back through the real server, so that the fake main device can later answer
    // with an order in the genuine format.
    test::await(find<WaiterRepository>()->saveOrder({CashierCartItem::fromJson(line(10, 2))}, 7, 2));
    const std::optional<TableOrderModel> saved =
        test::await(find<WaiterRepository>()->fetchTableOrder(7));
    ASSERT_TRUE(saved);
    // Switches the fake device's answer during the test. It is declared before the device, whose
    // handler refers to it, and so outlives it.
    bool failing = true;
    FakeMain main;
    main.events = upgradeThen({});
    main.calls = [&](const QByteArray& path) {
        // Calls other than the one for this order get 404. The screen still has to show its
        // product, so the failed order is the one thing missing.
        if (path != "/local/tables/7/order") return test::RawAnswer::http(404, "application/json", "{}");
        if (failing) return test::RawAnswer::http(500, "application/json", R"({"message":"boom"})");
        return test::RawAnswer::http(200, "application/json",
                                     QByteArray::fromStdString(dumpJson(saved->toJson())));
    };
    useWaiterClientAt(main.server.start());
    // The new repository has its own client, so the connection made above does not count for it
    // and has to be made again.
    ASSERT_TRUE(test::await(find<WaiterRepository>()->connectToMain(QStringLiteral("127.0.0.1"))));
    auto* order = push<WaiterOrderScreen>(WaiterOrderRoute(table7(), 1, 2));
    ASSERT_TRUE(order);
    ASSERT_TRUE(test::waitUntil([&] {
        // The failed read and the product tile arrive independently, so both are awaited before
        // the page is judged.
        return order->cubit().state().orderReadFailed && order->productTiles().size() == 1;
    }));
    settle();
    EXPECT_TRUE(order->orderFailedBanner()->isVisible());
    EXPECT_EQ(order->orderFailedBanner()->text(),
              QStringLiteral("Could not read this table's order from the main cashier"));
    EXPECT_TRUE(order->retryButton()->isVisible());
    EXPECT_TRUE(order->sendButton()->params().isDisabled);
    EXPECT_TRUE(order->cart()->lines().isEmpty());
    // An unread order is not the same as an empty one, so the text for an empty cart must stay
    // hidden.
    EXPECT_FALSE(order->cart()->emptyLabel()->isVisible());
    shootAll(QStringLiteral("waiter_order_read_failed"),
             [&] { return order->orderFailedBanner()->isVisible(); });

    // Changed before the tap, so that the very next read succeeds.
    failing = false;
    tap(order->retryButton());
    ASSERT_TRUE(test::waitUntil([&] { return order->cart()->lines().size() == 1; }));
    settle();
    EXPECT_FALSE(order->orderFailedBanner()->isVisible());
    EXPECT_FALSE(order->retryButton()->isVisible());
    EXPECT_FALSE(order->sendButton()->params().isDisabled);
    // The bare "2" is the editable form, so the order that was read can be changed as well as
    // sent.
    EXPECT_EQ(order->cart()->lines()[0].quantity->text(), QStringLiteral("2"));
}

}  // namespace lanclient
