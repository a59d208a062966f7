// Floods against the main device's server running as a process of its own
// (lan-harness): the flooding clients run here, on this program's event
// loop, and a signed peer asks from a thread of its own with plain sockets,
// so that its timing is not the flood's and the server's memory is not this
// program's.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "app/services/local_server/lan_auth.h"
#include "support/lan_seed.h"
#include "support/test_helpers.h"

namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

constexpr const char* kPeerAddress = "127.0.0.3";

qint64 msSince(Steady::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Steady::now() - start).count();
}

QByteArray signedHead(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                      qint64 employee = 2, const QString& digest = test::kLanDigest2) {
    const auto h =
        LanAuth::sign(method, path, body, employee, digest, QDateTime::currentDateTimeUtc());
    return "X-Tovan-Employee: " + h.employee + "\r\nX-Tovan-Timestamp: " + h.timestamp +
           "\r\nX-Tovan-Nonce: " + h.nonce + "\r\nX-Tovan-Signature: " + h.signature + "\r\n";
}

QByteArray signedHealth() {
    return "GET /local/health HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           signedHead("GET", "/local/health", {}) + "Content-Length: 0\r\n\r\n";
}

// One request on a fresh connection from `from` with plain sockets: what came
// back until the server closed, or until the limit (or until `stop` is set).
// A flooding client resets its connections when it closes them, so that its
// own ends keep no ports waiting.
QByteArray exchangeWithin(const char* from, quint16 port, const QByteArray& request, int limitMs,
                          const std::atomic<bool>* stop = nullptr) {
    const auto start = Steady::now();
    const auto left = [&] {
        const int ms = int(std::max<qint64>(0, limitMs - msSince(start)));
        return stop ? (*stop ? 0 : std::min(ms, 100)) : ms;
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    if (stop) {
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    QByteArray in;
    const bool started = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                         (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0 ||
                          errno == EINPROGRESS);
    pollfd p{fd, POLLOUT, 0};
    // Waits in slices while a flood may be told to stop.
    const auto ready = [&] {
        for (;;) {
            const int wait = left();
            if (wait <= 0) return false;
            const int n = ::poll(&p, 1, wait);
            if (n != 0) return n == 1;
        }
    };
    int error = 0;
    socklen_t size = sizeof error;
    if (started && ready() && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
        error == 0 &&
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char chunk[4096];
        for (p.events = POLLIN; ready();) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            in.append(chunk, n);
        }
    }
    ::close(fd);
    return in;
}

struct PeerRun {
    int asked = 0;
    int served = 0;
    std::vector<qint64> tookMs;
    qint64 p95() const {
        std::vector<qint64> sorted = tookMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() * 95 / 100];
    }
};

// A signed device asking for its health check every half second; an answer
// counts when it is a 200 within the limit.
PeerRun askEveryHalfSecond(quint16 port, int seconds, int limitMs) {
    PeerRun run;
    const auto start = Steady::now();
    for (int i = 0; i < seconds * 2; ++i) {
        // The device's own pace, not a wait for the server.
        std::this_thread::sleep_until(start + milliseconds(500 * i));
        const auto asked = Steady::now();
        const QByteArray answer = exchangeWithin(kPeerAddress, port, signedHealth(), limitMs);
        run.tookMs.push_back(msSince(asked));
        ++run.asked;
        if (answer.startsWith("HTTP/1.1 200") && run.tookMs.back() <= limitMs) ++run.served;
    }
    return run;
}

// `perAddress` connections from each address, each on a thread of its own:
// it sends what `request` gives, reads until the server closes, and opens
// the next at once.
class Flood {
public:
    Flood(quint16 port, int addresses, int perAddress,
          std::function<QByteArray(int address)> request) {
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < perAddress; ++i) {
                threads_.emplace_back([this, port, a, request] {
                    const QByteArray from = QStringLiteral("127.0.1.%1").arg(10 + a).toLatin1();
                    while (!stop_) {
                        exchangeWithin(from.constData(), port, request(a), 60000, &stop_);
                        ++opened_;
                    }
                });
            }
        }
    }
    ~Flood() { stop(); }
    void stop() {
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    qint64 opened() const { return opened_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<qint64> opened_{0};
    std::vector<std::thread> threads_;
};

qint64 statusKb(qint64 pid, const char* field) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ')[0].toLongLong();
    return -1;
}

class LanFloodTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString db = dir.file(QStringLiteral("main_device.db"));
        QProcess seed;
        seed.start(QStringLiteral(TOVAN_LAN_HARNESS),
                   {QStringLiteral("seed"), QStringLiteral("--db"), db});
        ASSERT_TRUE(seed.waitForFinished(30000 * test::timeScale()));
        ASSERT_EQ(seed.exitCode(), 0);
        serverLog = dir.file(QStringLiteral("server.log"));
        server.setProgram(QStringLiteral(TOVAN_LAN_HARNESS));
        server.setArguments({QStringLiteral("serve"), QStringLiteral("--db"), db});
        server.setStandardErrorFile(serverLog);
        server.start();
        ASSERT_TRUE(server.waitForStarted(10000));
        ASSERT_TRUE(test::waitUntil([&] { return server.canReadLine(); }));
        port = quint16(server.readLine().trimmed().toUInt());
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        server.terminate();
        if (!server.waitForFinished(5000)) server.kill();
        server.waitForFinished(5000);
    }

    int logLines() {
        QFile file(serverLog);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
    }

    // Runs the flood while the peer asks for `seconds`.
    PeerRun underFlood(Flood& flood, int seconds) {
        const PeerRun run = askEveryHalfSecond(port, seconds, 3000 * test::timeScale());
        flood.stop();
        return run;
    }

    test::TempDir dir;
    QProcess server;
    QString serverLog;
    quint16 port = 0;
};

enum class FloodKind { forgedHeads, signedHeads, wrongSignatures };

struct FloodCase {
    const char* name;
    FloodKind kind;
    int addresses;
    int perAddress;
};

class LanFloodCaseTest : public LanFloodTest, public ::testing::WithParamInterface<FloodCase> {};

QByteArray floodRequest(FloodKind kind, int address) {
    const QByteArray orderHead =
        "POST /local/tables/4/order HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nContent-Length: 500000\r\n";
    switch (kind) {
        case FloodKind::forgedHeads: {
            const QByteArray now = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
            return orderHead + "X-Tovan-Employee: " + (address % 2 ? "999" : "2") +
                   "\r\nX-Tovan-Timestamp: " + now + "\r\nX-Tovan-Nonce: " + QByteArray(32, 'f') +
                   "\r\nX-Tovan-Signature: " + QByteArray(64, '0') + "\r\n\r\n";
        }
        case FloodKind::signedHeads:
            return orderHead +
                   signedHead("POST", "/local/tables/4/order", QByteArray(500000, '{')) + "\r\n";
        case FloodKind::wrongSignatures:
            return "GET /local/health HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                   signedHead("GET", "/local/health", "other") + "\r\n";
    }
    return {};
}

}  // namespace

// A signed peer at its own address asks every half second for 30 s while
// other addresses flood: it is answered within 3 s nearly always, and the
// server's log grows by a line a second per address at most, not by a line
// per refused request.
TEST_P(LanFloodCaseTest, ASignedPeerIsServedAndTheLogStaysSmall) {
    const FloodCase c = GetParam();
    constexpr int kSeconds = 30;
    const int linesBefore = logLines();
    Flood flood(port, c.addresses, c.perAddress,
                [kind = c.kind](int address) { return floodRequest(kind, address); });
    const PeerRun run = underFlood(flood, kSeconds);
    const int lines = logLines() - linesBefore;
    std::printf(
        "[ figures  ] %s: %d of %d served within 3 s, p95 %lld ms; %lld connections/s; "
        "%d log lines\n",
        c.name, run.served, run.asked, static_cast<long long>(run.p95()),
        static_cast<long long>(flood.opened() / kSeconds), lines);
    std::fflush(stdout);
    EXPECT_GE(run.served * 100, run.asked * 95) << run.served << " of " << run.asked;
    EXPECT_LE(lines, c.addresses * (kSeconds + 5) * 2 + run.asked * 2 + 50);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, LanFloodCaseTest,
    ::testing::Values(FloodCase{"forged heads 8x8", FloodKind::forgedHeads, 8, 8},
                      FloodCase{"signed heads 8x8", FloodKind::signedHeads, 8, 8},
                      FloodCase{"wrong signatures 8x8", FloodKind::wrongSignatures, 8, 8},
                      FloodCase{"wrong signatures 40x2", FloodKind::wrongSignatures, 40, 2}),
    [](const auto& info) {
        QByteArray name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name.toStdString();
    });

// A signed event stream that sends pings and never reads: what the server
// holds for it stays small, and it is closed once its unread answers pass
// the cap.
TEST_F(LanFloodTest, AStreamThatNeverReadsCannotGrowTheServer) {
    QTcpSocket stream;
    stream.bind(QHostAddress(QString::fromLatin1(kPeerAddress)), 0);
    stream.connectToHost(test::loopback(), port);
    stream.write(
        "GET /local/events HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
        "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
        signedHead("GET", "/local/events", {}) + "\r\n");
    QByteArray upgraded;
    ASSERT_TRUE(test::waitUntil([&] {
        upgraded += stream.readAll();
        return upgraded.contains("\r\n\r\n");
    }));
    ASSERT_TRUE(upgraded.startsWith("HTTP/1.1 101")) << upgraded.data();
    // From here on nothing is read: what the server sends waits in its own
    // memory once the socket buffers are full.
    stream.setReadBufferSize(1024);

    const qint64 pid = server.processId();
    const qint64 residentBefore = statusKb(pid, "VmRSS:");
    ASSERT_GT(residentBefore, 0);
    // Masked pings of 125 bytes (the mask is zero, so the payload is as sent).
    QByteArray frame("\x89\xfd\0\0\0\0", 6);
    frame += QByteArray(125, 'p');
    QByteArray chunk;
    while (chunk.size() < 64 * 1024) chunk += frame;
    constexpr qint64 kPingBytes = 300LL * 1024 * 1024;
    qint64 sent = 0;
    QEventLoop loop;
    const auto pump = [&] {
        if (stream.state() != QAbstractSocket::ConnectedState || sent >= kPingBytes) {
            loop.quit();
            return;
        }
        while (stream.bytesToWrite() < 256 * 1024 && sent < kPingBytes) {
            stream.write(chunk);
            sent += chunk.size();
        }
    };
    QObject::connect(&stream, &QTcpSocket::bytesWritten, &loop, pump);
    QObject::connect(&stream, &QTcpSocket::stateChanged, &loop, pump);
    QTimer::singleShot(120000 * test::timeScale(), &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, pump);
    loop.exec();
    // The last of what was sent is still being read.
    test::waitUntil([&] { return stream.state() != QAbstractSocket::ConnectedState; }, 2000);
    const qint64 peak = statusKb(pid, "VmHWM:");
    std::printf(
        "[ figures  ] %lld MB of pings sent: server resident %lld MB before, peak %lld MB\n",
        static_cast<long long>(sent >> 20), static_cast<long long>(residentBefore >> 10),
        static_cast<long long>(peak >> 10));
    std::fflush(stdout);
    EXPECT_LT(peak - residentBefore, 50 * 1024);
    EXPECT_EQ(stream.state(), QAbstractSocket::UnconnectedState);
    stream.abort();
    EXPECT_TRUE(exchangeWithin(kPeerAddress, port, signedHealth(), 5000 * test::timeScale())
                    .startsWith("HTTP/1.1 200"));
}
