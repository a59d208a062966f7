/*
 * Runs the local server and checks what its WebSocket event endpoint sends and which clients it
 * lets in. A change made through an HTTP call, a repository or a direct notify goes to
 * LocalEventBus, which delivers it later to its listeners, and connected clients receive it as a
 * JSON text frame. The bus is one instance shared by the tests, so they compare channelCount()
 * with a value taken before they connect. Several wait for that count to rise before they raise an
 * event, as a client can be connected before its channel exists.
 */
#include <QNetworkRequest>

#include "app/repository/tables_repository.h"
#include "app/services/local_server/local_http_front.h"
#include "lan_fixture.h"

namespace lantest {

namespace {

// A WebSocket client of the event endpoint that keeps every text frame.
struct EventClient {
    QWebSocket socket{QString(), QWebSocketProtocol::VersionLatest};
    // In order of arrival; a test clears it to look only at what comes next.
    QStringList frames;

    // With sign set to false the four signature headers are left out, for an upgrade that has to
    // be refused. The frame handler captures this, so a client must stay where it was built.
    explicit EventClient(quint16 port, bool sign = true) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& frame) { frames << frame; });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/local/events").arg(port)));
        if (sign) {
            // The method and path signed here have to match the request that is opened below.
            const auto h = LanAuth::sign("GET", "/local/events", {}, 2, kDigest2, Clock::now());
            request.setRawHeader("X-Tovan-Employee", h.employee);
            request.setRawHeader("X-Tovan-Timestamp", h.timestamp);
            request.setRawHeader("X-Tovan-Signature", h.signature);
            request.setRawHeader("X-Tovan-Nonce", h.nonce);
        }
        socket.open(request);
    }
    bool connected() {
        // Gives false when the wait runs out, so callers must assert the result before they rely
        // on the socket.
        return test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
};

QString frame(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

TEST_F(LanServerTest, SendKitchenReachesClientsBeforeTheAnswer) {
    const quint16 port = start();
    const int before = LocalEventBus::instance()->channelCount();
    EventClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(
        test::waitUntil([&] { return LocalEventBus::instance()->channelCount() == before + 1; }));

    const QByteArray body = orderBody(Json::array({line(10, 1)}));
    const Json order =
        jsonOf(call(port, {.method = "POST", .path = "/local/tables/4/order", .body = body}));
    // Placing the order raises two frames of its own. They are awaited and cleared so that the
    // comparison below sees only what send-kitchen raised.
    ASSERT_TRUE(test::waitUntil([&] { return client.frames.size() == 2; }));
    client.frames.clear();

    const Reply sent = call(port, {.method = "POST", .path = "/local/tables/4/order/send-kitchen"});
    ASSERT_EQ(sent.status, 200);
    ASSERT_TRUE(test::waitUntil([&] { return client.frames.size() >= 2; }));
    // The frames are compared as whole text, which fixes the order of the keys as well as that of
    // the events: the order first, then its table.
    EXPECT_EQ(
        client.frames,
        QStringList(
            {QStringLiteral(
                 R"({"event":"order.updated","data":{"order_id":%1,"table_id":4,"status":"sent_to_kitchen"}})")
                 .arg(order["id"].get<qint64>()),
             frame(R"({"event":"table.updated","data":{"table_id":4,"branch_id":1}})")}));

    // A refused change raises nothing.
    client.frames.clear();
    EXPECT_EQ(call(port, {.method = "POST", .path = "/local/tables/4/order", .body = body}).status,
              409);
    // A frame that must not come cannot be waited for, so the pause gives a wrong one time to
    // arrive.
    QTest::qWait(100);
    EXPECT_TRUE(client.frames.isEmpty());
}

TEST_F(LanServerTest, EventUpgradesAreCheckedInOrder) {
    const quint16 port = start();
    const int before = LocalEventBus::instance()->channelCount();
    const QByteArray upgrade =
        "Connection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    // Each case signed on its own: one nonce twice is a replay.
    const auto signedHead = [] { return signedHeaders("GET", "/local/events", {}, Signer{}); };
    struct Case {
        const char* what;
        QByteArray request;
        int status;
    };
    // Each request has one thing off, so its status belongs to that check alone: no upgrade
    // headers 404, an Origin header 403, no signature 401, a wrong version, a missing key or
    // HTTP/1.0 400. Browsers send Origin with a WebSocket handshake, and here it is refused even
    // with a signature.
    const std::vector<Case> cases{
        {"plain GET", "GET /local/events HTTP/1.1\r\n" + signedHead() + "\r\n", 404},
        {"with Origin",
         "GET /local/events HTTP/1.1\r\n" + upgrade + signedHead() +
             "Origin: http://example.test\r\n\r\n",
         403},
        {"unsigned", "GET /local/events HTTP/1.1\r\n" + upgrade + "\r\n", 401},
        {"version 8",
         "GET /local/events HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 8\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
             signedHead() + "\r\n",
         400},
        {"no key",
         "GET /local/events HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 13\r\n" +
             signedHead() + "\r\n",
         400},
        {"HTTP/1.0", "GET /local/events HTTP/1.0\r\n" + upgrade + signedHead() + "\r\n", 400},
    };
    for (const Case& c : cases) EXPECT_EQ(rawExchange(port, c.request).status, c.status) << c.what;
    // The same bytes go out a second time, nonce included, and the answer must still be the text
    // about WebSocket connections and not one about a replay.
    const Reply plain = rawExchange(port, cases[0].request);
    EXPECT_EQ(plain.body, "Only WebSocket connections are supported.");

    EventClient unsignedClient(port, false);
    EXPECT_TRUE(test::waitUntil(
        [&] { return unsignedClient.socket.state() == QAbstractSocket::UnconnectedState; }));
    // None of the refused attempts may leave a channel behind on the bus.
    EXPECT_EQ(LocalEventBus::instance()->channelCount(), before);
}

TEST_F(LanServerTest, ACutClientLeavesAndTheOtherGetsEveryFrame) {
    const quint16 port = start();
    const int before = LocalEventBus::instance()->channelCount();
    EventClient kept(port);
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto cut = std::make_unique<EventClient>(port);
    ASSERT_TRUE(kept.connected() && cut->connected());
    ASSERT_TRUE(
        test::waitUntil([&] { return LocalEventBus::instance()->channelCount() == before + 2; }));
    // An abort drops the connection without a close frame, so the server learns of it only from
    // the lost connection. The two events raised right after may still find the dead client's
    // channel on the bus, and the other client must get both all the same.
    cut->socket.abort();
    cut.reset();
    LocalEventBus::instance()->notifyOrderUpdated(5, 4, QStringLiteral("ready"));
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    ASSERT_TRUE(test::waitUntil([&] { return kept.frames.size() == 2; }));
    EXPECT_TRUE(
        test::waitUntil([&] { return LocalEventBus::instance()->channelCount() == before + 1; }));
    // Raised once the dead channel is gone, to show that its removal left the other one in place.
    LocalEventBus::instance()->notifyTableUpdated(7, 1);
    EXPECT_TRUE(test::waitUntil([&] { return kept.frames.size() == 3; }));
}

TEST_F(LanServerTest, InProcessListenersHearLaterEventsAfterTheStep) {
    auto bus = LocalEventBus::instance();
    QObject context;
    QStringList early;
    bus->localEvents(&context, [&](const LocalClientEvent& e) { early << e.event; });
    bus->notifyOrderUpdated(1, 4, QStringLiteral("open"));
    QStringList late;
    // Joins after the first event was raised but before it was delivered. An event goes to those
    // who listened when it was raised, so this list must end up without order.updated.
    bus->localEvents(&context, [&](const LocalClientEvent& e) { late << e.event; });
    // Nothing is delivered inside the call.
    EXPECT_TRUE(early.isEmpty());
    bus->notifyTableUpdated(4, 1);
    EXPECT_TRUE(test::waitUntil([&] { return early.size() == 2; }));
    // Gives an event wrongly queued for the late listener time to show up before the lists are
    // compared.
    QTest::qWait(20);
    EXPECT_EQ(early, QStringList({"order.updated", "table.updated"}));
    EXPECT_EQ(late, QStringList({"table.updated"}));
}

TEST_F(LanServerTest, ACheckoutThatMarksATablePaidReachesClients) {
    const quint16 port = start();
    // The order is placed before the client connects, so the client's list needs no clearing
    // before the payment.
    const Json order = jsonOf(call(port, {.method = "POST",
                                          .path = "/local/tables/4/order",
                                          .body = orderBody(Json::array({line(10, 1)}))}));
    const int before = LocalEventBus::instance()->channelCount();
    EventClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(
        test::waitUntil([&] { return LocalEventBus::instance()->channelCount() == before + 1; }));
    // The repository is called directly, with no HTTP request involved. It is given the same bus
    // the server's streams listen to, and that is how its change reaches the client.
    TablesRepository tables(getIt().get<TableOrdersLocalService>(), LocalEventBus::instance());
    test::await(tables.markTablePaid(4));
    ASSERT_TRUE(test::waitUntil([&] { return client.frames.size() >= 2; }));
    EXPECT_EQ(
        client.frames,
        QStringList(
            {QStringLiteral(
                 R"({"event":"order.updated","data":{"order_id":%1,"table_id":4,"status":"paid"}})")
                 .arg(order["id"].get<qint64>()),
             frame(R"({"event":"table.updated","data":{"table_id":4,"branch_id":1}})")}));
}

TEST_F(LanServerTest, AnOversizedIncomingFrameEndsThatClientOnly) {
    const quint16 port = start();
    const int before = LocalEventBus::instance()->channelCount();
    EventClient small(port);
    EventClient large(port);
    ASSERT_TRUE(small.connected() && large.connected());
    ASSERT_TRUE(
        test::waitUntil([&] { return LocalEventBus::instance()->channelCount() == before + 2; }));
    // A short message is accepted and has no effect: the single frame expected at the end is the
    // table event, so nothing was sent in reply.
    small.socket.sendTextMessage(QStringLiteral("ignored"));
    // 70 * 1024 ASCII characters are 71,680 bytes in one message. The next test sends messages of
    // 60,000 bytes that pass, so the limit for one message lies between the two.
    large.socket.sendTextMessage(QString(70 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(
        test::waitUntil([&] { return large.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(
        test::waitUntil([&] { return LocalEventBus::instance()->channelCount() == before + 1; }));
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    EXPECT_TRUE(test::waitUntil([&] { return small.frames.size() == 1; }));
}

// The cap on what a stream sends counts bytes: text of three-byte characters
// past it, though of fewer characters, ends that stream with a close frame
// telling why (1009); a stream that sent less stays open.
TEST_F(LanServerTest, AStreamPastTheInboundCapInBytesIsToldAndClosed) {
    const quint16 port = start();
    EventClient chatty(port);
    EventClient quiet(port);
    ASSERT_TRUE(chatty.connected() && quiet.connected());
    // 20,000 euro signs are 60,000 bytes, under the size of one frame.
    const QString text(20000, QChar(0x20AC));
    constexpr qint64 kTextBytes = 60000;
    // The smallest number of messages whose bytes exceed the cap. For a cap of 1,000,000, say, it
    // is 16 + 1 = 17, which makes 1,020,000 bytes but only 340,000 characters.
    const qint64 frames = LocalHttpFront::kMaxStreamInboundBytes / kTextBytes + 1;
    // Guards the point of the test: if the characters alone passed the cap, a server that counted
    // characters would close the stream too.
    ASSERT_LT(frames * text.size(), LocalHttpFront::kMaxStreamInboundBytes);
    for (qint64 i = 0; i < frames; ++i) chatty.socket.sendTextMessage(text);
    // Half as many messages, so this stream sends real traffic but stays below the cap; with 17
    // above it would send 8, or 480,000 bytes.
    for (qint64 i = 0; i < frames / 2; ++i) quiet.socket.sendTextMessage(text);
    EXPECT_TRUE(test::waitUntil(
        [&] { return chatty.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(chatty.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_EQ(quiet.socket.state(), QAbstractSocket::ConnectedState);
    // The state on the client's side could lag behind a close by the server, so a delivered event
    // is what proves the stream is still served.
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    EXPECT_TRUE(test::waitUntil([&] { return quiet.frames.size() == 1; }));
}

}  // namespace lantest
