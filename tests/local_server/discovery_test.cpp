/*
 * Tests the search for main devices on the local network at three levels: the helpers that cut a
 * subnet prefix and read an answer, a sweep through a recording prober, and sweeps and probes
 * through HttpHostProber against servers on 127.0.0.x. A scan takes the device's own address from
 * the provider and the port from the settings, asks the neighbours through a HostProber and turns
 * their bodies into a sorted list. The refused targets kept by LanTargets outlive a single test,
 * so the tests that read them clear them first.
 */
#include <QCoreApplication>
#include <QCoroTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>

#include "app/services/local_server/host_prober.h"
#include "app/services/local_server/local_discovery_service.h"
#include "lan_fixture.h"
#include "support/test_helpers.h"

namespace lantest {
using namespace std::chrono_literals;

namespace {

// Answers nothing and only records: which hosts were asked and how many
// probes were outstanding at once.
class RecordingProber : public HostProber {
public:
    QStringList asked;
    // Rises before the suspension in get and falls after it, so it measures how many probes
    // overlap; maxOutstanding keeps its peak.
    int outstanding = 0;
    int maxOutstanding = 0;
    // Goes up when a probe starts while none is outstanding, so once per batch if a batch is
    // awaited in full before the next begins. A sweep that refilled free slots need not drop to
    // zero in between.
    int rounds = 0;

    QCoro::Task<std::optional<QByteArray>> get(QString address, quint16, QString path,
                                               int timeoutMs) override {
        // EXPECT and not ASSERT: the fatal macros contain a plain return, which a coroutine may
        // not have.
        EXPECT_EQ(path, "/discover");
        EXPECT_EQ(timeoutMs, 700);
        asked << address;
        if (outstanding++ == 0) ++rounds;
        maxOutstanding = std::max(maxOutstanding, outstanding);
        // The suspension lets the caller start further probes before this one ends. Without it
        // each call would run to its end at once and maxOutstanding would stay at 1.
        co_await QCoro::sleepFor(1ms);
        --outstanding;
        co_return std::nullopt;
    }
};

std::shared_ptr<AppSettings> settingsWithPort(quint16 port) {
    // A sweep uses this one port for the hosts it asks, which is why the peers further down must
    // share a port.
    AppSettings::Values values = AppSettings::defaults();
    values.lanPort = port;
    return std::make_shared<AppSettings>(values);
}

// A discovery peer on one loopback address: answers every request with one body.
class PeerStub : public QObject {
public:
    PeerStub(const QString& address, quint16 port, QByteArray body) : body_(std::move(body)) {
        // Port 0 lets the system pick a free port, which port() then reports. A taken port does
        // not throw but leaves ok false, so the caller has to check it.
        ok = server_.listen(QHostAddress(address), port);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    // Qt sends what is still in the write buffer before it closes, so the body is
                    // not cut off.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    bool ok = false;

private:
    QTcpServer server_;
    QByteArray body_;
};

}  // namespace

TEST(LanDiscovery, APrivateAddressIsSweptOnlyThroughTheRecordingProber) {
    auto addresses = std::make_shared<FakeAddressProvider>();
    auto prober = std::make_shared<RecordingProber>();
    LocalDiscoveryService service(addresses, prober, settingsWithPort(8080));
    // Set after the service was built: the scan has to read the provider when it runs, not at
    // construction.
    addresses->v4 = QStringLiteral("192.168.1.10");
    EXPECT_TRUE(test::await(service.scanMainDevices()).isEmpty());
    // Hosts .1 to .254 less the device's own .10 leave 253. ASSERT, because first() and last()
    // below need a list that is not empty.
    ASSERT_EQ(prober->asked.size(), 253);
    EXPECT_EQ(prober->asked.first(), "192.168.1.1");
    EXPECT_EQ(prober->asked.last(), "192.168.1.254");
    EXPECT_FALSE(prober->asked.contains("192.168.1.10"));
    EXPECT_EQ(prober->maxOutstanding, 24);
    // 253 probes in batches of 24 make ten full batches (240) and one of 13, so eleven rounds.
    EXPECT_EQ(prober->rounds, 11);

    for (const std::optional<QString>& none :
         {std::optional<QString>(), std::optional<QString>("0.0.0.0"),
          std::optional<QString>("")}) {
        prober->asked.clear();
        addresses->v4 = none;
        EXPECT_TRUE(test::await(service.scanMainDevices()).isEmpty());
        EXPECT_TRUE(prober->asked.isEmpty());
    }
    // An IPv6 text has no four dotted parts and so no prefix to sweep. The list needs no clearing
    // here, as the loop above left it empty.
    addresses->v4 = QStringLiteral("fe80::1");
    EXPECT_TRUE(test::await(service.scanMainDevices()).isEmpty());
    EXPECT_TRUE(prober->asked.isEmpty());
}

TEST(LanDiscovery, SubnetPrefixNeedsFourParts) {
    EXPECT_EQ(LocalDiscoveryService::_subnetPrefix("192.168.1.10"), QStringLiteral("192.168.1"));
    EXPECT_FALSE(LocalDiscoveryService::_subnetPrefix("192.168.1"));
    EXPECT_FALSE(LocalDiscoveryService::_subnetPrefix("1.2.3.4.5"));
}

TEST(LanDiscovery, AnswersThatAreNotANamedMainDeviceAreDropped) {
    struct Case {
        const char* body;
        std::optional<QString> name;
    };
    // A missing name means the answer is dropped. Names are trimmed, so " Bar " gives "Bar" and
    // one of blanks alone counts as none. The port may be left out, but if present it must be a
    // number: 8080 passes, "8080" does not.
    const std::vector<Case> cases{
        {R"({"name":" Bar ","role":"main","port":8080,"ip":""})", "Bar"},
        {R"({"name":"Bar","role":"main"})", "Bar"},
        {R"({"name":"Bar","role":"main","ip":"10.9.9.9"})", "Bar"},
        {R"({"name":"Bar","role":"waiter","port":8080})", std::nullopt},
        {R"({"name":"   ","role":"main"})", std::nullopt},
        {R"({"name":7,"role":"main"})", std::nullopt},
        {R"({"name":"Bar","role":"main","port":"8080"})", std::nullopt},
        {R"(["Bar"])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto device = LocalDiscoveryService::readAnswer(c.body, "127.0.0.9");
        EXPECT_EQ(device.has_value(), c.name.has_value()) << c.body;
        if (device && c.name) {
            EXPECT_EQ(device->name, *c.name);
            // The advertised address is never trusted.
            EXPECT_EQ(device->ip, "127.0.0.9");
        }
    }
    EXPECT_EQ(DiscoveredMainDevice({"Bar", "127.0.0.2"}).toMap(),
              Json({{"name", "Bar"}, {"ip", "127.0.0.2"}}));
}

TEST(LanDiscovery, ALoopbackSweepFindsTheMainDevicesSortedByName) {
    std::vector<std::unique_ptr<PeerStub>> stubs;
    // Three named main devices, and three to be dropped for a wrong role, a blank name and a port
    // given as text. "Alpha" and "alpha" differ only in case, to pin down the sort order.
    const std::vector<std::pair<QString, QByteArray>> peers{
        {"127.0.0.2", R"({"name":"Bar","role":"main","port":8080,"ip":""})"},
        {"127.0.0.3", R"({"name":"Alpha","role":"main","port":8080,"ip":"10.9.9.9"})"},
        {"127.0.0.4", R"({"name":"Waiter","role":"waiter","port":8080,"ip":""})"},
        {"127.0.0.5", R"({"name":"   ","role":"main","port":8080,"ip":""})"},
        {"127.0.0.6", R"({"name":"Text","role":"main","port":"8080","ip":""})"},
        {"127.0.0.7", R"({"name":"alpha","role":"main","port":8080})"},
    };
    quint16 port = 0;
    // All six stubs need the same port number, each on its own address. The first takes a port the
    // system picks and the others try that number; if one finds it taken, all are dropped and
    // another port is tried, up to 20 times.
    for (int attempt = 0; attempt < 20 && stubs.size() < peers.size(); ++attempt) {
        stubs.clear();
        stubs.push_back(std::make_unique<PeerStub>(peers[0].first, 0, peers[0].second));
        port = stubs[0]->port();
        for (std::size_t i = 1; i < peers.size() && stubs.back()->ok; ++i)
            stubs.push_back(std::make_unique<PeerStub>(peers[i].first, port, peers[i].second));
        // The failed stub is in the vector too. Without the clear, a failure of the sixth would
        // leave six entries and pass for success.
        if (!stubs.back()->ok) stubs.clear();
    }
    ASSERT_EQ(stubs.size(), peers.size());

    LanTargets::clearRefused();
    auto addresses = std::make_shared<FakeAddressProvider>();
    addresses->v4 = QStringLiteral("127.0.0.1");
    LocalDiscoveryService service(addresses, std::make_shared<HttpHostProber>(),
                                  settingsWithPort(port));
    const QList<DiscoveredMainDevice> found = test::await(service.scanMainDevices());
    EXPECT_EQ(found, (QList<DiscoveredMainDevice>{
                         {"Alpha", "127.0.0.3"}, {"Bar", "127.0.0.2"}, {"alpha", "127.0.0.7"}}));
    EXPECT_TRUE(LanTargets::refused().isEmpty()) << LanTargets::refused().join(' ').toStdString();
}

TEST(LanDiscovery, TheTargetCheckStopsEveryAddressOutsideLoopback) {
    LanTargets::clearRefused();
    HttpHostProber prober;
    // Even ::1, the IPv6 loopback address, is refused, and text that is no address is recorded
    // like the rest, which makes five entries.
    for (const char* address : {"192.168.1.10", "10.0.0.7", "8.8.8.8", "::1", "not-an-address"})
        EXPECT_FALSE(test::await(prober.get(address, 8080, "/discover", 700))) << address;
    EXPECT_EQ(LanTargets::refused().size(), 5);
    LanTargets::clearRefused();
}

// A probe waits on a host that takes the connection and never answers; the
// service and its prober going then must end the sweep, not leave it waiting
// on a reply that was deleted with its network manager.
TEST(LanDiscovery, ASweepWhoseServiceGoesEndsAtOnce) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    bool reached = false;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { reached = true; });

    LanTargets::clearRefused();
    auto addresses = std::make_shared<FakeAddressProvider>();
    addresses->v4 = QStringLiteral("127.0.0.1");
    auto service = std::make_unique<LocalDiscoveryService>(
        addresses, std::make_shared<HttpHostProber>(), settingsWithPort(silent.serverPort()));
    // A QCoro task starts running when it is called, so the sweep is under way although nothing
    // awaits it yet.
    QCoro::Task<QList<DiscoveredMainDevice>> sweep = service->scanMainDevices();
    ASSERT_TRUE(test::waitUntil([&] { return reached; }, 5000));
    ASSERT_FALSE(sweep.isReady());

    service.reset();
    // No turn of the event loop lies between the reset and this check, so the sweep must have
    // finished inside the reset itself.
    ASSERT_TRUE(sweep.isReady());
    EXPECT_TRUE(test::await(std::move(sweep)).isEmpty());
}

// A host that sends its answer's head and then one byte every 200 ms never
// stays silent long enough for the 700 ms time-out: only the probe's own
// deadline ends it, and the sweep is not held for the answer's length.
TEST(LanDiscovery, AProbeOfAHostThatDripsItsAnswerEndsAtItsDeadline) {
    QTcpServer dripping;
    ASSERT_TRUE(dripping.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    int dripped = 0;
    QObject::connect(&dripping, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = dripping.nextPendingConnection()) {
            // A child of the socket, so the timer stops and goes with it.
            auto* drip = new QTimer(s);
            QObject::connect(drip, &QTimer::timeout, s, [s, &dripped] {
                s->write(" ");
                ++dripped;
            });
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, drip] {
                // A running timer means the head was already sent; more input must not send a
                // second one.
                if (drip->isActive() || !s->readAll().contains("\r\n\r\n")) return;
                s->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                    "Content-Length: 60000\r\n\r\n");
                drip->start(200);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });

    LanTargets::clearRefused();
    // 1500 ms is the deadline for the whole probe, apart from the time-out that is passed to get
    // below.
    HttpHostProber prober(1500);
    QCoro::Task<std::optional<QByteArray>> probe =
        prober.get(QStringLiteral("127.0.0.2"), dripping.serverPort(), QStringLiteral("/discover"),
                   LocalDiscoveryService::kTimeoutMs);
    // Without a deadline the answer's length alone would take 200 minutes.
    EXPECT_TRUE(test::waitUntil([&] { return probe.isReady(); }, 6000));
    // The 700 ms time-out alone would leave room for three bytes, at 200, 400 and 600 ms. A fourth
    // at 800 ms shows that the probe outlived it; the deadline leaves room for about seven.
    EXPECT_GE(dripped, 4);
    // Awaiting a probe that has not ended could hang the test, so a failed wait above skips this.
    if (probe.isReady()) EXPECT_FALSE(test::await(std::move(probe)));
}

}  // namespace lantest
