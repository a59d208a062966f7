/*
 * Checks the local server as a whole: when it starts, what it calls itself, how it answers plain
 * requests and how it treats slow or flooding peers. Most tests start it through the fixture and
 * talk to it over real loopback sockets. The start-up tests set the stored connection or the
 * settings first and then call bootstrap() or open(), which report a failure differently. The
 * server runs in the test's own process, so waits must keep the event loop turning.
 */
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include "app/services/local_server/local_http_front.h"
#include "lan_fixture.h"

namespace lantest {

TEST_F(LanServerTest, GreetingHeadAndUnknownRoutes) {
    const quint16 port = start();
    const Reply greeting = call(port, {});
    EXPECT_EQ(greeting.status, 200);
    EXPECT_EQ(greeting.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(greeting.body, R"({"message":"Tovan local server","status":"success"})");

    const Reply head = call(port, {.method = "HEAD"});
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());

    // A known path with the wrong method is answered like an unknown path, with a 404 and a plain
    // text body, not a JSON error.
    for (const auto& [method, path] : std::vector<std::pair<QByteArray, QByteArray>>{
             {"POST", "/"}, {"GET", "/nowhere"}, {"DELETE", "/local/health"}}) {
        const Reply r = call(port, {.method = method, .path = path});
        EXPECT_EQ(r.status, 404) << method.data() << ' ' << path.data();
        EXPECT_EQ(r.body, "Route not found");
    }
    // With no body the echo is only the prefix, including its trailing space.
    const Reply echo = call(port, {.method = "POST", .path = "/data"});
    EXPECT_EQ(echo.status, 200);
    EXPECT_EQ(echo.body, "received: ");
    const Reply echoed = call(port, {.method = "POST", .path = "/data", .body = "{\"a\":1}"});
    EXPECT_EQ(echoed.body, "received: {\"a\":1}");
}

TEST_F(LanServerTest, ServedNameAndDiscoveryAnswer) {
    addresses->v4 = QStringLiteral("10.0.0.7");
    test::LogCapture log;
    // A name of spaces counts as no name, so the default is used.
    quint16 port = start(QStringLiteral("   "));
    // Sent without a signer: discovery has to work for a device that cannot sign yet.
    EXPECT_EQ(jsonOf(call(port, {.path = "/discover", .signer = std::nullopt}))["name"],
              "Tovan-Main-7");
    // It listens on 127.0.0.1 only, so that is the address it names.
    EXPECT_TRUE(
        log.has(QStringLiteral("LocalServer: Local server running on 127.0.0.1:%1").arg(port)))
        << log.lines().join('\n').toStdString();
    test::await(LocalServer::close());

    port = start(QStringLiteral("Bar "));
    // Opening while the server runs changes nothing: the port stays, and the answer below still
    // says "Bar", the trimmed name of the first start.
    test::await(LocalServer::open(QStringLiteral("Other")));
    EXPECT_EQ(LocalServer::port(), port);
    const Reply discover = call(port, {.path = "/discover", .signer = std::nullopt});
    EXPECT_EQ(discover.status, 200);
    // ip is the device's own address, even though this server listens on loopback only. The
    // comparison is on bytes, so the key order counts.
    EXPECT_EQ(discover.body,
              QStringLiteral(R"({"name":"Bar","role":"main","port":%1,"ip":"10.0.0.7"})")
                  .arg(port)
                  .toUtf8());
}

TEST_F(LanServerTest, NoAddressGivesEmptyIpAndUnknownInTheLog) {
    test::LogCapture log;
    const quint16 port = start(QStringLiteral("Bar"));
    EXPECT_EQ(jsonOf(call(port, {.path = "/discover", .signer = std::nullopt}))["ip"], "");
    EXPECT_TRUE(
        log.has(QStringLiteral("LocalServer: Local server running on 127.0.0.1:%1").arg(port)));
    addresses->v4 = QStringLiteral("0.0.0.0");
    EXPECT_EQ(test::await(LocalServer::_defaultDeviceName()), "Tovan-Main");
    addresses->v6 = QStringLiteral("fe80::1");
    EXPECT_EQ(test::await(LocalServer::getLocalIp()), QStringLiteral("fe80::1"));
}

// The start-up line names the address the server listens on: the one it is
// bound to, or, bound to every address, this device's own.
TEST(LanServerStart, TheLineNamesTheAddressListenedOn) {
    const std::optional<QString> own = QStringLiteral("10.0.0.7");
    // A server bound to one address is reachable only there, so that address wins over the
    // device's own, whether or not the latter is known.
    EXPECT_EQ(LocalServer::_listeningOn(QHostAddress(QStringLiteral("127.0.15.2")), own),
              "127.0.15.2");
    EXPECT_EQ(LocalServer::_listeningOn(QHostAddress(QStringLiteral("127.0.15.2")), std::nullopt),
              "127.0.15.2");
    EXPECT_EQ(LocalServer::_listeningOn(QHostAddress(QStringLiteral("0.0.0.0")), own), "10.0.0.7");
    EXPECT_EQ(LocalServer::_listeningOn(QHostAddress::Any, own), "10.0.0.7");
    EXPECT_EQ(LocalServer::_listeningOn(QHostAddress(QStringLiteral("0.0.0.0")), std::nullopt),
              "unknown");
}

TEST_F(LanServerTest, OnlyTheEnabledMainDeviceServes) {
    for (LocalDeviceRole role :
         {LocalDeviceRole(LocalDeviceRole::waiter), LocalDeviceRole(LocalDeviceRole::kitchen),
          LocalDeviceRole(LocalDeviceRole::numbers)}) {
        setConnection(true, role);
        // A new capture for each role keeps the counts apart: bootstrap() must skip without a
        // line, and the open() after it logs exactly one.
        test::LogCapture log;
        test::await(LocalServer::bootstrap());
        EXPECT_FALSE(LocalServer::isRunning());
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        test::await(LocalServer::open());
        EXPECT_EQ(log.count(QStringLiteral(
                      "LocalServer: Local server skipped: only main device can host API")),
                  1);
    }
    // The right role with the connection switched off, so the other reason for skipping is the one
    // logged.
    setConnection(false, LocalDeviceRole::main);
    test::LogCapture log;
    test::await(LocalServer::open());
    EXPECT_FALSE(LocalServer::isRunning());
    EXPECT_TRUE(
        log.has(QStringLiteral("LocalServer: Local server skipped: local connection is disabled")));
    // Closing is allowed when nothing runs, and repeatedly; each call logs its line, hence 2.
    test::await(LocalServer::close());
    test::await(LocalServer::close());
    EXPECT_EQ(log.count(QStringLiteral("LocalServer: Local server stopped")), 2);
}

TEST_F(LanServerTest, ATakenPortNeverStopsStartUp) {
    // Holds its port until the test ends, so both bootstrap() and the later open() find it taken.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(test::loopback(), test::kAnyPort));
    AppSettings::Values values = AppSettings::defaults();
    values.lanBindAddress = QStringLiteral("127.0.0.1");
    values.lanPort = holder.serverPort();
    // The settings must be replaced before bootstrap(), which takes its address and port from
    // them. The lambda keeps its own copy of the values.
    getIt().replaceSingleton<AppSettings>(
        [values] { return std::make_shared<AppSettings>(values); });
    setConnection(true, LocalDeviceRole::main, QStringLiteral("Bar"));
    test::LogCapture log;
    // bootstrap() swallows the failure so that the app can go on starting; what went wrong is left
    // in lastStartError() and in the log.
    EXPECT_NO_THROW(test::await(LocalServer::bootstrap()));
    EXPECT_FALSE(LocalServer::isRunning());
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(LocalServer::lastStartError().has_value());
    EXPECT_TRUE(LocalServer::lastStartError()->contains(QString::number(holder.serverPort())));
    EXPECT_TRUE(log.has(QStringLiteral("LocalServer: Local server not started")));
    // A direct open reports the failure to its caller.
    EXPECT_THROW(test::await(LocalServer::open()), std::runtime_error);
    EXPECT_FALSE(LocalServer::isRunning());
}

TEST_F(LanServerTest, BootstrapStartsTheStoredName) {
    setConnection(true, LocalDeviceRole::main, QStringLiteral("Front"));
    test::await(LocalServer::bootstrap());
    ASSERT_TRUE(LocalServer::isRunning());
    EXPECT_FALSE(LocalServer::lastStartError().has_value());
    EXPECT_EQ(
        jsonOf(call(LocalServer::port(), {.path = "/discover", .signer = std::nullopt}))["name"],
        "Front");
}

TEST(LanSettings, BadValuesKeepTheDefaults) {
    struct Case {
        const char* bind;
        const char* port;
        const char* local;
        QString wantBind;
        quint16 wantPort;
        QString wantLocal;
    };
    const std::vector<Case> cases{
        {"", "", "", "0.0.0.0", 8080, ""},
        {"127.0.0.1", "9090", "10.0.0.7", "127.0.0.1", 9090, "10.0.0.7"},
        {"localhost", "70000", "fe80::1", "0.0.0.0", 8080, ""},
        {"1.2.3", "-1", "0x7f000001", "0.0.0.0", 8080, ""},
        {"::", "80a", "a.b.c.d", "0.0.0.0", 8080, ""},
    };
    for (const Case& c : cases) {
        // Starts from the defaults in each round, so a value accepted in one case cannot pass for
        // the default in the next.
        AppSettings::Values values = AppSettings::defaults();
        AppSettings::readLanSettings(values, c.bind, c.port, c.local);
        EXPECT_EQ(values.lanBindAddress, c.wantBind) << c.bind;
        EXPECT_EQ(values.lanPort, c.wantPort) << c.port;
        EXPECT_EQ(values.lanLocalAddress, c.wantLocal) << c.local;
    }
}

TEST_F(LanServerTest, ARequestLeftIncompleteIsAnswered408) {
    const quint16 port = start();
    QTcpSocket idle;
    idle.connectToHost(test::loopback(), port);
    ASSERT_TRUE(test::waitUntil([&] { return idle.state() == QAbstractSocket::ConnectedState; }));
    // Announces 10 bytes and sends 3, so the head is complete and only the body is missing; a head
    // that never ends is closed without an answer instead.
    idle.write("POST /data HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    // The server gives up on its own; a generous bound keeps this from hanging.
    QByteArray in;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            in += idle.readAll();
            return idle.state() == QAbstractSocket::UnconnectedState;
        },
        30000));
    in += idle.readAll();
    EXPECT_TRUE(in.startsWith("HTTP/1.1 408 Request Timeout\r\n")) << in.data();
}

TEST_F(LanServerTest, EveryGetRouteAnswersHead) {
    const quint16 port = start();
    for (const QByteArray& path :
         {QByteArray("/local/health"), QByteArray("/local/tables"),
          QByteArray("/local/session/current"), QByteArray("/local/kitchen/orders"),
          QByteArray("/local/tables/4/order")}) {
        const Reply get = call(port, {.path = path});
        const Reply head = call(port, {.method = "HEAD", .path = path});
        EXPECT_EQ(head.status, get.status) << path.data();
        EXPECT_TRUE(head.body.isEmpty()) << path.data();
        // The body of a HEAD answer is empty, but its Content-Length must still be the size that
        // GET would send.
        EXPECT_EQ(head.header("Content-Length").toInt(), get.body.size()) << path.data();
    }
}

// One address opening connections and never finishing a head, again as soon
// as the server closes them, while a device at another address goes on.
TEST_F(LanServerTest, AFloodFromOneAddressLeavesOtherPeersServed) {
    const quint16 port = start();
    const QHostAddress flooder(QStringLiteral("127.0.0.2"));
    const QHostAddress waiter(QStringLiteral("127.0.0.3"));
    std::vector<std::unique_ptr<QTcpSocket>> flood(70);
    // Replaces only sockets that are missing or closed. The head written here lacks the blank line
    // that would end it, so the server keeps waiting for the rest.
    const auto refill = [&] {
        for (auto& socket : flood) {
            if (socket && socket->state() != QAbstractSocket::UnconnectedState) continue;
            socket = std::make_unique<QTcpSocket>();
            connectFrom(*socket, port, flooder);
            socket->write("GET /local/health HTTP/1.1\r\nHost: x\r\n");
        }
    };
    // Dereferences each socket, so refill() must have run once to fill the list.
    const auto held = [&] {
        int n = 0;
        for (auto& socket : flood)
            if (socket->state() == QAbstractSocket::ConnectedState) ++n;
        return n;
    };
    refill();
    // The server closes what is beyond the address's share at once.
    EXPECT_TRUE(test::waitUntil([&] { return held() <= LocalHttpFront::kMaxConnectionsPerPeer; }))
        << held();
    // Refilling before each request keeps the pressure up as the server closes flood connections;
    // one refused or late answer for the other address fails the test.
    for (int i = 0; i < 30; ++i) {
        refill();
        const Reply r = call(port, {.path = "/local/health", .source = waiter});
        EXPECT_EQ(r.status, 200) << "request " << i;
    }
    EXPECT_TRUE(test::waitUntil([&] { return held() <= LocalHttpFront::kMaxConnectionsPerPeer; }));
    // The flooding address still gets its share once it asks properly.
    for (auto& socket : flood) socket->abort();
    EXPECT_TRUE(test::waitUntil(
        [&] { return call(port, {.path = "/local/health", .source = flooder}).status == 200; }));
}

TEST_F(LanServerTest, AHeadMustComeQuicklyABodyMayTakeTheRequestsTime) {
    const quint16 port = start();
    QTcpSocket slowHead;
    connectFrom(slowHead, port, QHostAddress(QStringLiteral("127.0.0.4")));
    ASSERT_TRUE(
        test::waitUntil([&] { return slowHead.state() == QAbstractSocket::ConnectedState; }));
    slowHead.write("GET /local/health HTTP/1.1\r\n");
    // The head's time is far below the request's 10 s; the bound only keeps
    // this from hanging on a loaded machine.
    EXPECT_TRUE(test::waitUntil(
        [&] { return slowHead.state() == QAbstractSocket::UnconnectedState; }, 7000));
    // Too slow a head is closed without a word, unlike the 408 for a missing body.
    EXPECT_TRUE(slowHead.readAll().isEmpty());

    // A whole head, then the body after the head's time: still served.
    const QByteArray request = requestBytes({.method = "POST", .path = "/data", .body = "hello"});
    // The 4 is the length of the blank-line marker, so headEnd is the offset of the first body
    // byte and the two writes below split the request exactly there.
    const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
    QTcpSocket slowBody;
    connectFrom(slowBody, port, QHostAddress(QStringLiteral("127.0.0.4")));
    ASSERT_TRUE(
        test::waitUntil([&] { return slowBody.state() == QAbstractSocket::ConnectedState; }));
    slowBody.write(request.left(headEnd));
    // qWait() runs the event loop while it waits, which a plain sleep would not; the server's
    // timers could not fire otherwise. The extra 500 ms puts the wait clearly past the head's
    // limit.
    QTest::qWait(LocalHttpFront::kHeadTimeoutMs + 500);
    ASSERT_EQ(slowBody.state(), QAbstractSocket::ConnectedState);
    slowBody.write(request.mid(headEnd));
    QByteArray in;
    // The result of the wait is not needed: if time runs out, the checks on the collected bytes
    // below fail and print what came.
    test::waitUntil(
        [&] {
            in += slowBody.readAll();
            return slowBody.state() == QAbstractSocket::UnconnectedState;
        },
        15000);
    in += slowBody.readAll();
    EXPECT_TRUE(in.startsWith("HTTP/1.1 200")) << in.data();
    EXPECT_TRUE(in.endsWith("received: hello")) << in.data();
}

}  // namespace lantest
