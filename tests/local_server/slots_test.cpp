#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/services/local_server/lan_peer_guard.h"
#include "app/services/local_server/local_http_front.h"
#include "lan_fixture.h"
#include "support/test_gate.h"

namespace lantest {

namespace {

QHostAddress loopbackPeer(int last) {
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

int connectedCount(const std::vector<std::unique_ptr<QTcpSocket>>& sockets) {
    int n = 0;
    for (const auto& socket : sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

// Everything the server sends on the socket until it closes it.
QByteArray readUntilClosed(QTcpSocket& socket) {
    QByteArray in;
    test::waitUntil(
        [&] {
            in += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        15000);
    return in + socket.readAll();
}

// A signed health check on a fresh connection from `source`. It neither
// waits for the connection first nor expects one: a server that turns it
// away at once only closes it.
bool healthServedFrom(quint16 port, const QHostAddress& source) {
    QTcpSocket socket;
    connectFrom(socket, port, source);
    socket.write(requestBytes({.path = "/local/health"}));
    return readUntilClosed(socket).startsWith("HTTP/1.1 200");
}

QByteArray streamUpgrade() {
    return "GET /local/events HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
           "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
           signedHeaders("GET", "/local/events", {}, Signer{}) + "\r\n";
}

// Asks for a signed event stream from `source` on a raw socket, which never
// answers a ping: the status the server answers (101 when upgraded), 0 when
// it closes the connection unanswered.
int openStream(QTcpSocket& socket, quint16 port, const QHostAddress& source) {
    connectFrom(socket, port, source);
    socket.write(streamUpgrade());
    QByteArray in;
    test::waitUntil([&] {
        in += socket.readAll();
        return in.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    });
    const QList<QByteArray> first = in.left(in.indexOf("\r\n")).split(' ');
    return first.size() >= 2 ? first[1].toInt() : 0;
}

// The close code of the last frame the server sent on a stream, when that
// frame is a close frame; 0 otherwise. Server frames are unmasked.
int closeCodeOfLastFrame(const QByteArray& frames) {
    int code = 0;
    for (qsizetype at = 0; at + 2 <= frames.size();) {
        const int opcode = frames[at] & 0x0f;
        qsizetype length = frames[at + 1] & 0x7f;
        qsizetype start = at + 2;
        if (length == 126) {
            length = (quint8(frames[at + 2]) << 8) | quint8(frames[at + 3]);
            start += 2;
        }
        code = opcode == 8 && length >= 2 && start + 2 <= frames.size()
                   ? (quint8(frames[start]) << 8) | quint8(frames[start + 1])
                   : 0;
        at = start + length;
    }
    return code;
}

// A kitchen display's event stream: a WebSocket client that answers pings.
struct KitchenStream {
    QWebSocket socket{QString(), QWebSocketProtocol::VersionLatest};
    int frames = 0;

    explicit KitchenStream(quint16 port) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString&) { ++frames; });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/local/events").arg(port)));
        const auto h = LanAuth::sign("GET", "/local/events", {}, 2, kDigest2, Clock::now());
        request.setRawHeader("X-Tovan-Employee", h.employee);
        request.setRawHeader("X-Tovan-Timestamp", h.timestamp);
        request.setRawHeader("X-Tovan-Signature", h.signature);
        request.setRawHeader("X-Tovan-Nonce", h.nonce);
        socket.open(request);
    }
    bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }
};

}  // namespace

// Eight addresses with eight connections each take every slot with requests
// whose bodies never come; a newcomer from a ninth address takes the slot of
// the oldest of them, while an address at its own share still gets no more.
TEST_F(LanServerTest, AFullServerClosesItsOldestUnsignedConnectionForANewcomer) {
    const quint16 port = start();
    // A whole head is held for the request's time, not the head's.
    const QByteArray unfinished = "POST /data HTTP/1.1\r\nContent-Length: 10\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    const auto open = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            waiting.push_back(std::make_unique<QTcpSocket>());
            connectFrom(*waiting.back(), port, loopbackPeer(10 + i / 8));
            waiting.back()->write(unfinished);
        }
        return test::waitUntil([&] { return connectedCount(waiting) == to; });
    };
    ASSERT_TRUE(open(0, 1));
    // Answered only after the server has taken the first one in.
    ASSERT_EQ(call(port, {.path = "/local/health"}).status, 200);
    // In batches the listen queue holds, so none waits for a second try.
    ASSERT_TRUE(open(1, 32));
    ASSERT_TRUE(open(32, 64));

    QTcpSocket newcomer;
    connectFrom(newcomer, port, loopbackPeer(30));
    newcomer.write(requestBytes({.path = "/local/health"}));
    EXPECT_TRUE(readUntilClosed(newcomer).startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(test::waitUntil(
        [&] { return waiting.front()->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(connectedCount(waiting), 63);

    // 127.0.0.11 holds its eight: a ninth is closed unanswered, and no one
    // else gives way for it.
    EXPECT_FALSE(healthServedFrom(port, loopbackPeer(11)));
    EXPECT_EQ(connectedCount(waiting), 63);
}

// Eleven addresses keep ten half-sent heads each, opened again as soon as
// the server closes them: more than every slot. A signing device goes on
// being served and a signed event stream stays open.
TEST_F(LanServerTest, AFloodFromManyAddressesLeavesSignedPeersServed) {
    const quint16 port = start();
    const QHostAddress waiter = loopbackPeer(3);

    QTcpSocket events;
    connectFrom(events, port, loopbackPeer(4));
    events.write(
        "GET /local/events HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
        "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
        signedHeaders("GET", "/local/events", {}, Signer{}) + "\r\n");
    QByteArray upgraded;
    ASSERT_TRUE(test::waitUntil([&] {
        upgraded += events.readAll();
        return upgraded.contains("\r\n\r\n");
    }));
    ASSERT_TRUE(upgraded.startsWith("HTTP/1.1 101")) << upgraded.data();

    ASSERT_TRUE(healthServedFrom(port, waiter));

    constexpr int kAddresses = 11;
    std::vector<std::unique_ptr<QTcpSocket>> flood(kAddresses * 10);
    // At most a batch the listen queue holds at a time.
    const auto refill = [&] {
        int opened = 0;
        for (std::size_t i = 0; i < flood.size() && opened < 40; ++i) {
            auto& socket = flood[i];
            if (socket && socket->state() != QAbstractSocket::UnconnectedState) continue;
            socket = std::make_unique<QTcpSocket>();
            connectFrom(*socket, port, loopbackPeer(10 + static_cast<int>(i) % kAddresses));
            socket->write("GET /local/health HTTP/1.1\r\nHost: x\r\n");
            ++opened;
        }
    };
    // Every slot but the stream's taken by the flood.
    EXPECT_TRUE(test::waitUntil([&] {
        refill();
        return connectedCount(flood) >= LocalHttpFront::kMaxConnections - 1;
    }));

    constexpr int kRequests = 40;
    int served = 0;
    for (int i = 0; i < kRequests; ++i) {
        refill();
        if (healthServedFrom(port, waiter)) ++served;
    }
    EXPECT_GE(served * 100, kRequests * 95) << served << " of " << kRequests;

    ASSERT_EQ(events.state(), QAbstractSocket::ConnectedState);
    events.readAll();
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    EXPECT_TRUE(test::waitUntil([&] { return events.bytesAvailable() > 0; }));
}

// Two streams of one address are upgraded, a third is refused with a status
// and closed; streams of all addresses take half of the slots at most, and a
// stream that ends gives its place back.
TEST_F(LanServerTest, EventStreamsAreCappedPerAddressAndInAll) {
    const quint16 port = start();
    std::vector<std::unique_ptr<QTcpSocket>> streams;
    const auto streamFrom = [&](const QHostAddress& source) {
        streams.push_back(std::make_unique<QTcpSocket>());
        return openStream(*streams.back(), port, source);
    };
    const QHostAddress device = loopbackPeer(5);
    ASSERT_EQ(streamFrom(device), 101);
    ASSERT_EQ(streamFrom(device), 101);
    EXPECT_EQ(streamFrom(device), 429);
    EXPECT_TRUE(test::waitUntil(
        [&] { return streams.back()->state() == QAbstractSocket::UnconnectedState; }));
    // Its requests still have room.
    EXPECT_TRUE(healthServedFrom(port, device));

    for (int i = 0; i < LocalHttpFront::kMaxStreams / LocalHttpFront::kMaxStreamsPerPeer - 1; ++i) {
        const QHostAddress other(QStringLiteral("127.0.2.%1").arg(1 + i));
        ASSERT_EQ(streamFrom(other), 101) << i;
        ASSERT_EQ(streamFrom(other), 101) << i;
    }
    EXPECT_EQ(streamFrom(loopbackPeer(6)), 503);
    EXPECT_TRUE(test::waitUntil(
        [&] { return streams.back()->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(healthServedFrom(port, loopbackPeer(6)));

    streams.front()->abort();
    EXPECT_TRUE(test::waitUntil([&] { return streamFrom(loopbackPeer(6)) == 101; }));
}

// Pinged often here: a client that answers keeps its stream through several
// deadlines while streams that never answer are closed.
TEST_F(LanServerTest, AStreamThatAnswersNoPingIsClosed) {
    auto site = std::make_shared<LocalSite>();
    site->routes = [](const QByteArray&, const QByteArray&) -> std::optional<LocalRoute> {
        return std::nullopt;
    };
    site->digestOf = [](qint64 id) -> QCoro::Task<QString> {
        co_return id == 2 ? kDigest2 : QString();
    };
    site->subscribe = buildWebSocketHandler();
    LocalHttpFront front(site, {.pingIntervalMs = 50, .pongTimeoutMs = 300 * test::timeScale()});
    front.listen(test::loopback(), 0);

    KitchenStream answering(front.port());
    ASSERT_TRUE(test::waitUntil([&] { return answering.open(); }));
    for (int round = 0; round < 2; ++round) {
        QTcpSocket silent;
        ASSERT_EQ(openStream(silent, front.port(), loopbackPeer(6)), 101);
        QByteArray frames;
        EXPECT_TRUE(test::waitUntil([&] {
            frames += silent.readAll();
            return silent.state() == QAbstractSocket::UnconnectedState;
        })) << round;
        frames += silent.readAll();
        // Told why before the connection ends: the server is going away.
        EXPECT_EQ(closeCodeOfLastFrame(frames), 1001) << round;
        EXPECT_TRUE(answering.open()) << round;
    }
    EXPECT_TRUE(test::waitUntil([&] { return front.openStreams() == 1; }));
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    EXPECT_TRUE(test::waitUntil([&] { return answering.frames == 1; }));
}

namespace {
// A site whose every route is signed and waits for the gate: requests of
// employee 2 whose signature held stay in progress until it opens.
std::shared_ptr<LocalSite> gatedSite(test::Gate& gate, int& entered) {
    auto site = std::make_shared<LocalSite>();
    site->routes = [&gate, &entered](const QByteArray&,
                                     const QByteArray&) -> std::optional<LocalRoute> {
        return LocalRoute{[&gate, &entered](LocalRequest request) -> QCoro::Task<LocalResponse> {
            ++entered;
            co_await gate.passed();
            co_return LocalResponse{200, "text/plain", "served " + request.body};
        }};
    };
    site->digestOf = [](qint64 id) -> QCoro::Task<QString> {
        co_return id == 2 ? kDigest2 : QString();
    };
    return site;
}

// The head of a signed order whose body is not sent.
QByteArray headOnly(qint64 employee) {
    const QByteArray request = requestBytes({.method = "POST",
                                             .path = "/local/tables/4/order",
                                             .body = QByteArray(500, '{'),
                                             .signer = Signer{.employee = employee}});
    return request.left(request.indexOf("\r\n\r\n") + 4);
}
}  // namespace

// An event stream whose reader does not keep up is closed once what waits
// for it passes the cap; a kitchen display that reads keeps its stream.
TEST_F(LanServerTest, AStreamThatDoesNotReadIsClosedPastTheCap) {
    const quint16 port = start();
    const auto bus = LocalEventBus::instance();
    const int before = bus->channelCount();
    KitchenStream kitchen(port);
    ASSERT_TRUE(test::waitUntil([&] { return kitchen.open(); }));
    QTcpSocket slow;
    ASSERT_EQ(openStream(slow, port, loopbackPeer(6)), 101);
    ASSERT_TRUE(test::waitUntil([&] { return bus->channelCount() == before + 2; }));
    // Its socket takes in a little and then nothing.
    slow.setReadBufferSize(1024);
    // Events of about 60 bytes: far more than the cap and what the socket
    // buffers of both ends hold.
    int sent = 0;
    while (sent < 400000 && bus->channelCount() == before + 2) {
        for (int i = 0; i < 500; ++i) bus->notifyTableUpdated(4, 1);
        sent += 500;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(bus->channelCount(), before + 1) << sent << " events sent";
    // Reading again, it finds the connection closed.
    slow.setReadBufferSize(0);
    EXPECT_TRUE(test::waitUntil([&] {
        slow.readAll();
        return slow.state() == QAbstractSocket::UnconnectedState;
    }));
    ASSERT_TRUE(kitchen.open());
    EXPECT_TRUE(test::waitUntil([&] { return kitchen.frames == sent; })) << kitchen.frames;
}

// Every slot holds a signed request whose signature held and whose answer is
// still being made: a newcomer finds none to take and is turned away, and
// each of them is answered.
TEST_F(LanServerTest, AVerifiedRequestIsNeverCutForANewcomer) {
    test::Gate gate;
    int entered = 0;
    LocalHttpFront front(gatedSite(gate, entered));
    front.listen(test::loopback(), 0);
    std::vector<std::unique_ptr<QTcpSocket>> pending;
    for (int i = 0; i < LocalHttpFront::kMaxConnections; ++i) {
        pending.push_back(std::make_unique<QTcpSocket>());
        connectFrom(*pending.back(), front.port(), loopbackPeer(10 + i / 8));
        pending.back()->write(
            requestBytes({.method = "POST", .path = "/data", .body = QByteArray::number(i)}));
        // In batches the listen queue holds, so none waits for a second try.
        if (i % 32 == 31) {
            ASSERT_TRUE(test::waitUntil([&] { return front.openConnections() == i + 1; }));
        }
    }
    ASSERT_TRUE(test::waitUntil([&] { return entered == LocalHttpFront::kMaxConnections; }));
    EXPECT_FALSE(healthServedFrom(front.port(), loopbackPeer(30)));
    EXPECT_EQ(connectedCount(pending), LocalHttpFront::kMaxConnections);
    gate.open();
    int answered = 0;
    for (std::size_t i = 0; i < pending.size(); ++i)
        if (readUntilClosed(*pending[i]).endsWith("served " + QByteArray::number(qint64(i))))
            ++answered;
    EXPECT_EQ(answered, LocalHttpFront::kMaxConnections);
}

// Signed heads whose bodies do not come: an unknown employee's is refused at
// once, two of one address wait and a third is refused, a quarter of the
// slots wait in all, and those that wait are answered 408 once the body's
// time is out.
TEST_F(LanServerTest, AHeadWaitsForItsBodyOnlyWithinBounds) {
    test::Gate gate;
    int entered = 0;
    LocalHttpFront front(gatedSite(gate, entered));
    front.listen(test::loopback(), 0);
    const quint16 port = front.port();
    const auto head = [](qint64 employee) { return headOnly(employee); };
    EXPECT_EQ(rawExchange(port, head(999), loopbackPeer(9), 3000).status, 401);

    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    const auto send = [&](const QHostAddress& from) {
        waiting.push_back(std::make_unique<QTcpSocket>());
        connectFrom(*waiting.back(), port, from);
        waiting.back()->write(head(2));
    };
    constexpr int kPerPeer = LocalHttpFront::kMaxUnverifiedPerPeer;
    const int addresses = LocalHttpFront::kMaxUnverified / kPerPeer;
    for (int a = 0; a < addresses; ++a)
        for (int i = 0; i < kPerPeer; ++i) send(loopbackPeer(10 + a));
    // Once those wait, one more of a waiting address and one of a new one.
    ASSERT_TRUE(
        test::waitUntil([&] { return front.waitingRequests() == LocalHttpFront::kMaxUnverified; }));
    const Reply third = rawExchange(port, head(2), loopbackPeer(10), 3000);
    const Reply beyondAll = rawExchange(port, head(2), loopbackPeer(40), 3000);
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(beyondAll.status, 503);

    int timedOut = 0;
    for (auto& socket : waiting)
        if (readUntilClosed(*socket).startsWith("HTTP/1.1 408")) ++timedOut;
    EXPECT_EQ(timedOut, LocalHttpFront::kMaxUnverified);
}

// When every slot is taken, a newcomer takes the slot of a signed head whose
// body has not come before the slot of an older idle connection.
TEST_F(LanServerTest, ANewcomerTakesAWaitingHeadsSlotFirst) {
    test::Gate gate;
    int entered = 0;
    LocalHttpFront front(gatedSite(gate, entered));
    front.listen(test::loopback(), 0);
    const quint16 port = front.port();
    gate.open();
    // Whole unsigned heads: idle slots, closed at the body's time.
    const QByteArray unsignedHead = "POST /data HTTP/1.1\r\nContent-Length: 10\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < LocalHttpFront::kMaxConnections - 1; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        connectFrom(*idle.back(), port, loopbackPeer(10 + i / 8));
        idle.back()->write(unsignedHead);
        if (i % 32 == 31) {
            ASSERT_TRUE(test::waitUntil([&] { return connectedCount(idle) == i + 1; }));
        }
    }
    ASSERT_TRUE(test::waitUntil([&] { return connectedCount(idle) == int(idle.size()); }));
    QTcpSocket waitingHead;
    connectFrom(waitingHead, port, loopbackPeer(20));
    waitingHead.write(headOnly(2));
    ASSERT_TRUE(test::waitUntil([&] { return front.waitingRequests() == 1; }));

    EXPECT_TRUE(healthServedFrom(port, loopbackPeer(30)));
    EXPECT_TRUE(test::waitUntil(
        [&] { return waitingHead.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(connectedCount(idle), LocalHttpFront::kMaxConnections - 1);
}

// An address whose requests keep failing their signature is turned away at
// accept, unanswered, while another is served; its refusals are logged
// once a second with their count, not a line each.
TEST_F(LanServerTest, AnAddressWhoseSignaturesKeepFailingIsTurnedAway) {
    const quint16 port = start();
    test::LogCapture log;
    const QHostAddress forger = loopbackPeer(5);
    for (int i = 0; i < LanPeerGuard::kStrikes; ++i)
        ASSERT_EQ(call(port, {.path = "/local/health",
                              .signer = Signer{.signedBody = QByteArray("x")},
                              .source = forger})
                      .status,
                  401)
            << i;
    EXPECT_EQ(call(port, {.path = "/local/health", .source = forger}).status, 0);
    EXPECT_EQ(call(port, {.path = "/local/health", .source = loopbackPeer(6)}).status, 200);
    EXPECT_TRUE(log.has(QStringLiteral("LocalServer: Turning away 127.0.0.5 for 10 s")));
    EXPECT_LT(log.countStarting(QStringLiteral("LocalServer: Refused")),
              LanPeerGuard::kStrikes / 2);
}

// A device that holds one employee's digest floods from many addresses:
// each asks for eight event streams and keeps eight idle connections, and
// sends a signed request from each address now and then. A signed peer at
// its own address is still served within 3 s nearly always, and a kitchen
// display's stream stays open.
class StreamFloodTest : public LanServerTest, public ::testing::WithParamInterface<int> {};

TEST_P(StreamFloodTest, ASignedPeerIsServedAndAKitchenStreamStaysOpen) {
    const quint16 port = start();
    const int addresses = GetParam();
    KitchenStream kitchen(port);
    ASSERT_TRUE(test::waitUntil([&] { return kitchen.open(); }));

    struct Flooder {
        QHostAddress address;
        std::vector<std::unique_ptr<QTcpSocket>> streams =
            std::vector<std::unique_ptr<QTcpSocket>>(8);
        std::vector<std::unique_ptr<QTcpSocket>> idle = std::vector<std::unique_ptr<QTcpSocket>>(8);
        std::vector<std::unique_ptr<QTcpSocket>> signedCalls;
    };
    std::vector<Flooder> flooders(addresses);
    for (int a = 0; a < addresses; ++a)
        flooders[a].address = QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + a));
    const auto signedRound = [&] {
        for (Flooder& f : flooders) {
            f.signedCalls.push_back(std::make_unique<QTcpSocket>());
            connectFrom(*f.signedCalls.back(), port, f.address);
            f.signedCalls.back()->write(requestBytes({.path = "/local/health"}));
        }
    };
    // Streams first, as a device that connects anew asks for them; at most a
    // batch the listen queue holds at a time.
    const auto refill = [&] {
        int opened = 0;
        for (auto kind : {&Flooder::streams, &Flooder::idle}) {
            for (Flooder& f : flooders) {
                for (auto& socket : f.*kind) {
                    if (opened == 40) return;
                    if (socket && socket->state() != QAbstractSocket::UnconnectedState) continue;
                    socket = std::make_unique<QTcpSocket>();
                    connectFrom(*socket, port, f.address);
                    socket->write(kind == &Flooder::streams
                                      ? streamUpgrade()
                                      : QByteArray("GET /local/health HTTP/1.1\r\nHost: x\r\n"));
                    ++opened;
                }
            }
        }
    };
    const auto held = [&] {
        int n = 0;
        for (const Flooder& f : flooders) n += connectedCount(f.streams) + connectedCount(f.idle);
        return n;
    };
    signedRound();
    ASSERT_TRUE(test::waitUntil([&] {
        refill();
        return held() >= LocalHttpFront::kMaxConnections - 1;
    }));

    constexpr int kRequests = 120;
    const qint64 limitMs = 3000 * test::timeScale();
    std::vector<qint64> took;
    int served = 0;
    for (int i = 0; i < kRequests; ++i) {
        if (i % 40 == 39) signedRound();
        refill();
        QElapsedTimer clock;
        clock.start();
        const bool ok = healthServedFrom(port, loopbackPeer(3));
        took.push_back(clock.elapsed());
        if (ok && took.back() <= limitMs) ++served;
    }
    std::sort(took.begin(), took.end());
    const qint64 p95 = took[took.size() * 95 / 100];
    std::printf("[ figures  ] %d addresses: %d of %d served within 3 s, p95 %lld ms\n", addresses,
                served, kRequests, static_cast<long long>(p95));
    EXPECT_GE(served * 100, kRequests * 95) << served << " of " << kRequests;

    ASSERT_TRUE(kitchen.open());
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    EXPECT_TRUE(test::waitUntil([&] { return kitchen.frames == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Floods, StreamFloodTest, ::testing::Values(8, 40));

}  // namespace lantest
