#include <QCryptographicHash>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <atomic>

#include "client_fixture.h"
#include "fake_main.h"
#include "support/log_capture.h"

namespace lanclient {

namespace {

using Link = LocalClientConnectionState;

// The head of a final text frame from the server, with a 64-bit length.
QByteArray textFrameHead(quint64 length) {
    QByteArray out("\x81\x7f", 2);
    for (int shift = 56; shift >= 0; shift -= 8) out += char((length >> shift) & 0xff);
    return out;
}

QByteArray closeFrame(quint16 code) {
    return QByteArray("\x88\x02", 2) + char(code >> 8) + char(code & 0xff);
}

const QByteArray kUnsizedHead =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";

class HostileMainTest : public ClientTest {
protected:
    LocalClientService& clientOf(
        FakeMain& main, const std::function<void(LocalClientService::Options&)>& adjust = {}) {
        LocalClientService::Options options = clientOptions(main.server.start());
        if (adjust) adjust(options);
        clients_.push_back(std::make_shared<LocalClientService>(
            options, LocalClientService::registryCredentials()));
        return *clients_.back();
    }
};

struct AbruptStream {
    const char* name;
    QByteArray afterUpgrade;
};

class StreamsThatEndAtOnce : public HostileMainTest,
                             public ::testing::WithParamInterface<AbruptStream> {};

// The upgrade's answer and the stream's end arrive in one read: the client
// sees the stream open and end in one pass, round after round, and each
// resume ends once with the state failed.
TEST_P(StreamsThatEndAtOnce, EndEveryResumeOnce) {
    FakeMain main;
    main.events = upgradeThen(GetParam().afterUpgrade);
    LocalClientService& client = clientOf(main);
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(test::waitUntil([&] { return client.state() == Link::failed; }));

    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        EXPECT_FALSE(test::await(client.resume())) << round;
        EXPECT_EQ(client.state(), Link::failed) << round;
    }
    EXPECT_EQ(main.upgrades, kRounds + 1);
    EXPECT_FALSE(client.webSocketOpen());
    // Whatever the last round left queued runs before the client goes.
    test::await(client.healthTick());
}

INSTANTIATE_TEST_SUITE_P(Client, StreamsThatEndAtOnce,
                         ::testing::Values(AbruptStream{"GoingAway", closeFrame(1001)},
                                           AbruptStream{"FrameOfATerabyte",
                                                        textFrameHead(quint64(1) << 40)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileMainTest, TwoResumesAtOnceShareOneStream) {
    const quint16 port = start();
    // The restart must find the server on the same port.
    usePort(port);
    auto& client = makeClient(port);
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(test::waitUntil([] { return LocalEventBus::instance()->channelCount() == 1; }));
    test::await(LocalServer::close());
    ASSERT_TRUE(test::waitUntil([&] { return client.state() == Link::failed; }));
    test::await(LocalServer::open());
    ASSERT_EQ(LocalServer::port(), port);

    // A health tick and a sent order at the same moment.
    auto first = client.resume();
    auto second = client.resume();
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_TRUE(test::await(std::move(second)));
    ASSERT_TRUE(test::waitUntil([] { return LocalEventBus::instance()->channelCount() >= 1; }));

    QSignalSpy events(&client, &LocalClientService::eventReceived);
    LocalEventBus::instance()->broadcast(QStringLiteral("table.updated"), Json::object());
    LocalEventBus::instance()->broadcast(QStringLiteral("order.updated"), Json::object());
    ASSERT_TRUE(test::waitUntil([&] {
        return !events.isEmpty() &&
               events.last()[0].value<LocalClientEvent>().event == QStringLiteral("order.updated");
    }));
    QStringList names;
    for (const auto& args : events) names << args[0].value<LocalClientEvent>().event;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("table.updated"), QStringLiteral("order.updated")}));
    EXPECT_EQ(LocalEventBus::instance()->channelCount(), 1);
}

// A main device in a thread of its own, as another device would be: it
// answers its health, refuses the stream, and floods one path as fast as this
// side's system takes the bytes (or, for the stream, completes the upgrade and
// floods one frame of a gigabyte).
class FloodingMain : public QThread {
public:
    explicit FloodingMain(QByteArray path) : path_(std::move(path)) {}
    ~FloodingMain() override {
        quit();
        wait();
    }
    quint16 listen() {
        start();
        ready_.acquire();
        return port_;
    }
    // Flood bytes the system took from this side.
    qint64 taken() const { return taken_.load(); }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        port_ = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) serve(socket);
        });
        ready_.release();
        exec();
    }

private:
    void serve(QTcpSocket* socket) {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            if (head->endsWith("\r\n\r\n")) return;
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n")) return;
            const QByteArray path = head->split(' ').value(1);
            if (path != path_) {
                const QByteArray answer = path == "/local/health" ? R"({"status":"ok"})" : "busy";
                socket->write(test::RawAnswer::http(path == "/local/health" ? 200 : 503,
                                                    "application/json", answer)
                                  .bytes);
                socket->disconnectFromHost();
                return;
            }
            socket->write(path == "/local/events"
                              ? switchingProtocols(*head) + textFrameHead(quint64(1) << 30)
                              : kUnsizedHead);
            const QByteArray chunk(64 * 1024, ' ');
            const auto pump = [socket, chunk] {
                while (socket->state() == QAbstractSocket::ConnectedState &&
                       socket->bytesToWrite() < 4 * chunk.size())
                    socket->write(chunk);
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, pump](qint64 n) {
                taken_ += n;
                pump();
            });
            pump();
            *head = "\r\n\r\n";
        });
    }

    const QByteArray path_;
    QSemaphore ready_;
    quint16 port_ = 0;
    std::atomic<qint64> taken_{0};
};

// Where the bytes of each call arrive, the cap ends the call: a main device
// that sends without end costs the cap and the buffers on the way, never
// what it sends.
struct HostileFlood {
    const char* name;
    QByteArray path;
    // The call, answering the text of its failure.
    std::function<QString(LocalClientService&)> call;
};

QString failureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const LocalClientFailure& failure) {
        return failure.message;
    }
    return QStringLiteral("(no failure)");
}

class FloodedAnswers : public HostileMainTest,
                       public ::testing::WithParamInterface<HostileFlood> {};

// The most the system's socket buffers of one connection may hold, both
// sides together: the kernel grows them while a peer writes, up to its own
// limits (32 MiB to receive on some systems), whatever the program reads.
static qint64 socketBufferBytes() {
    qint64 total = 0;
    for (const char* file : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
        QFile limits(QString::fromLatin1(file));
        const QList<QByteArray> sizes =
            limits.open(QIODevice::ReadOnly) ? limits.readAll().simplified().split(' ')
                                             : QList<QByteArray>{};
        bool ok = false;
        const qint64 most = sizes.size() == 3 ? sizes[2].toLongLong(&ok) : 0;
        total += ok && most > 0 ? most : qint64{4} << 20;
    }
    return total;
}

TEST_P(FloodedAnswers, StopAtTheCap) {
    constexpr qint64 kCap = 4 << 20;
    // The system's socket buffers on both sides and the reply's own.
    const qint64 kBuffers = socketBufferBytes() + (qint64{1} << 20);
    const HostileFlood flood = GetParam();
    FloodingMain main(flood.path);
    LocalClientService::Options options = clientOptions(main.listen());
    options.maxAnswerBytes = kCap;
    options.maxEventBytes = kCap;
    clients_.push_back(
        std::make_shared<LocalClientService>(options, LocalClientService::registryCredentials()));
    LocalClientService& client = *clients_.back();
    if (flood.path != "/local/health") {
        ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
        // The stream refused: a resume is what asks for it again.
        ASSERT_TRUE(test::waitUntil([&] { return client.state() == Link::failed; }));
    }

    EXPECT_EQ(flood.call(client), QStringLiteral("The answer is too large"));
    EXPECT_LT(main.taken(), kCap + kBuffers);
}

INSTANTIATE_TEST_SUITE_P(
    Client, FloodedAnswers,
    ::testing::Values(HostileFlood{"Health", "/local/health",
                                   [](LocalClientService& c) {
                                       test::LogCapture logs;
                                       EXPECT_FALSE(
                                           test::await(c.connect(QStringLiteral("127.0.0.1"))));
                                       return logs.lines()
                                           .filter(QStringLiteral("LocalClientService.connect: "))
                                           .value(0)
                                           .section(QStringLiteral(": "), 1);
                                   }},
                      HostileFlood{"Tables", "/local/tables",
                                   [](LocalClientService& c) {
                                       return failureText([&] { test::await(c.getTables()); });
                                   }},
                      HostileFlood{"TableOrder", "/local/tables/4/order",
                                   [](LocalClientService& c) {
                                       return failureText([&] { test::await(c.getTableOrder(4)); });
                                   }},
                      HostileFlood{"KitchenOrders", "/local/kitchen/orders",
                                   [](LocalClientService& c) {
                                       return failureText(
                                           [&] { test::await(c.getKitchenOrders()); });
                                   }},
                      // A frame larger than the cap is refused by its head: the stream
                      // ends and its bytes are never read.
                      HostileFlood{"EventFrame", "/local/events",
                                   [](LocalClientService& c) {
                                       EXPECT_FALSE(test::await(c.resume()));
                                       return c.state() == Link::failed
                                                  ? QStringLiteral("The answer is too large")
                                                  : QStringLiteral("(still open)");
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A head, then a byte now and then: the stall timer never fires, the
// whole-request deadline does, and the next tick asks again. The reply cut
// at its deadline is never read afterwards, so Qt warns of nothing.
TEST_F(HostileMainTest, ATricklingAnswerEndsAtItsDeadline) {
    test::LogCapture logs;
    FakeMain main;
    test::RawAnswer trickle;
    trickle.bytes = kUnsizedHead;
    trickle.filler = " ";
    trickle.intervalMs = 50;
    trickle.closeAfter = false;
    LocalClientService& client = clientOf(main, [](LocalClientService::Options& o) {
        o.healthDeadlineMs = 300;
        o.requestDeadlineMs = 300;
    });
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    main.health = [&] { return trickle; };
    main.calls = [&](const QByteArray&) { return trickle; };

    try {
        test::await(client.getTables());
        ADD_FAILURE() << "a trickling answer was taken";
    } catch (const LocalClientFailure& failure) {
        EXPECT_EQ(failure.kind, LocalClientFailure::Kind::timeout);
        EXPECT_EQ(failure.message, QStringLiteral("The answer stalled"));
    }
    const int asked = main.server.requests();
    test::await(client.healthTick());
    EXPECT_EQ(client.state(), Link::failed);
    test::await(client.healthTick());
    EXPECT_EQ(main.server.requests(), asked + 2);
    EXPECT_EQ(logs.lines().filter(QStringLiteral("device not open")), QStringList());
}

// A main device that answers its health but refuses the stream is asked for
// the stream at ticks 1, 2, 4, 8… up to the longest gap, with a line when it
// starts failing and a count at each doubling; an opened stream starts the
// count again.
TEST_F(HostileMainTest, AStreamRefusedAgainAndAgainIsAskedLessAndLessOften) {
    FakeMain main;
    LocalClientService& client = clientOf(main, [](LocalClientService::Options& o) {
        o.healthIntervalMs = 15000;
        o.maxStreamRetryGapMs = 16 * 15000;
        o.streamSteadyMs = 100;
    });
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(test::waitUntil([&] { return client.state() == Link::failed; }));
    test::LogCapture logs;
    // The ticks at which the stream was asked for, counted from `from`.
    const auto tick = [&](int from, int ticks) {
        QList<int> asked;
        for (int n = 1; n <= ticks; ++n) {
            const int before = main.upgrades;
            test::await(client.healthTick());
            if (main.upgrades > before) asked << from + n;
        }
        return asked;
    };
    EXPECT_EQ(tick(0, 47), (QList<int>{1, 2, 4, 8, 16, 32}));
    EXPECT_EQ(client.state(), Link::failed);
    const QStringList lines = logs.lines().filter(QStringLiteral("LocalClientService"));
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("LocalClientService.ws: The event stream did not open: ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(
        "LocalClientService.ws: The event stream failed 2 times in a row, the last: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral(
        "LocalClientService.ws: The event stream failed 4 times in a row, the last: ")));

    main.events = upgradeThen({});
    EXPECT_EQ(tick(47, 1), QList<int>{48});
    EXPECT_EQ(client.state(), Link::connected);
    // Open, and steady once it stayed open a while.
    EXPECT_TRUE(test::waitUntil([&] {
        return logs.lines().filter(QStringLiteral("LocalClientService")).last() ==
               QStringLiteral(
                   "LocalClientService.ws: The event stream is open again after 6 failed tries");
    }));

    // Away once, then refusing again: asked at once, as at the start.
    main.health = [] { return test::RawAnswer::http(500, "application/json", "{}"); };
    test::await(client.healthTick());
    EXPECT_FALSE(client.webSocketOpen());
    main.health = healthOk;
    main.events = [](const QByteArray&) {
        return test::RawAnswer::http(503, "text/plain", "busy");
    };
    EXPECT_EQ(tick(0, 4), (QList<int>{1, 2, 4}));
}

// The ticks (from 1) at which a client that has failed asked for the stream;
// each stream it opens is let end before the next tick.
QList<int> streamTicks(LocalClientService& client, FakeMain& main, int ticks) {
    QList<int> asked;
    for (int n = 1; n <= ticks; ++n) {
        const int before = main.upgrades;
        test::await(client.healthTick());
        if (main.upgrades == before) continue;
        asked << n;
        EXPECT_TRUE(test::waitUntil([&] { return client.state() == Link::failed; })) << n;
    }
    return asked;
}

// A stream that opens and is closed 0.3 s later never counts as open: it is
// asked for less and less often, like a refused one, and logged at doublings.
TEST_F(HostileMainTest, AStreamClosedAMomentAfterItOpensIsAskedLessAndLessOften) {
    FakeMain main;
    main.events = [](const QByteArray& head) {
        test::RawAnswer answer;
        answer.bytes = switchingProtocols(head);
        // A ping at once, the close 0.3 s later.
        answer.drip = QByteArray("\x89\x02hi", 4) + closeFrame(1001);
        answer.chunk = 4;
        answer.intervalMs = 300;
        return answer;
    };
    LocalClientService& client = clientOf(main, [](LocalClientService::Options& o) {
        o.healthIntervalMs = 15000;
        o.streamSteadyMs = 5000 * test::timeScale();
    });
    test::LogCapture logs;
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(test::waitUntil([&] { return client.state() == Link::failed; }));
    EXPECT_EQ(streamTicks(client, main, 16), (QList<int>{1, 3, 7, 15}));
    const QStringList lines = logs.lines().filter(QStringLiteral("LocalClientService.ws"));
    EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("ended as soon as it opened"))) << line.toStdString();
}

// A main device away, then back (restarted): the stream's earlier refusals
// say nothing of it now, and the first health check it answers asks for the
// stream at once.
TEST_F(HostileMainTest, AMainThatAnswersAgainIsAskedForTheStreamAtOnce) {
    FakeMain main;
    LocalClientService& client = clientOf(main, [](LocalClientService::Options& o) {
        o.healthIntervalMs = 15000;
    });
    ASSERT_TRUE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(test::waitUntil([&] { return client.state() == Link::failed; }));
    ASSERT_EQ(streamTicks(client, main, 8), (QList<int>{1, 2, 4, 8}));

    main.health = [] { return test::RawAnswer::http(500, "application/json", "{}"); };
    test::await(client.healthTick());
    main.health = healthOk;
    main.events = upgradeThen({});
    const int before = main.upgrades;
    test::await(client.healthTick());
    EXPECT_EQ(main.upgrades, before + 1);
    EXPECT_EQ(client.state(), Link::connected);
    EXPECT_TRUE(client.webSocketOpen());
}

// A device switched on before its main device, or whose main device first
// answers badly, keeps trying by itself and comes up with no tap.
TEST_F(HostileMainTest, AFirstConnectThatFailsIsTriedAgainByItself) {
    FakeMain main;
    main.health = [] { return test::RawAnswer::http(500, "application/json", "{}"); };
    LocalClientService& client = clientOf(main, [](LocalClientService::Options& o) {
        o.healthIntervalMs = 100;
    });
    EXPECT_FALSE(test::await(client.connect(QStringLiteral("127.0.0.1"))));
    EXPECT_EQ(client.state(), Link::failed);
    EXPECT_TRUE(client.retrying());
    const int asked = main.server.requests();
    ASSERT_TRUE(test::waitUntil([&] { return main.server.requests() >= asked + 2; }));
    EXPECT_EQ(client.state(), Link::failed);

    main.health = healthOk;
    main.events = upgradeThen({});
    EXPECT_TRUE(test::waitUntil([&] { return client.state() == Link::connected; }));
    EXPECT_TRUE(client.webSocketOpen());
    EXPECT_FALSE(client.retrying());
}

}  // namespace

}  // namespace lanclient
