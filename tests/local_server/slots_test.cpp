#include <QTcpSocket>
#include <memory>
#include <vector>

#include "app/services/local_server/local_http_front.h"
#include "lan_fixture.h"

using namespace lantest;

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
// being served, its request whose body is still coming is not cut, and a
// signed event stream stays open.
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
    const QByteArray post = requestBytes({.method = "POST", .path = "/data", .body = "hello"});
    QTcpSocket unfinished;
    connectFrom(unfinished, port, waiter);
    unfinished.write(post.chopped(2));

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
    // Every slot but the two above taken by the flood.
    EXPECT_TRUE(test::waitUntil([&] {
        refill();
        return connectedCount(flood) >= LocalHttpFront::kMaxConnections - 2;
    }));
    unfinished.write(post.right(2));
    const QByteArray answer = readUntilClosed(unfinished);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200") && answer.endsWith("received: hello"))
        << answer.data();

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
