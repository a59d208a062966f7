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
#include "app/services/local_server/lan_peer_guard.h"
#include "app/services/local_server/local_api_router.h"
#include "app/services/local_server/local_http_front.h"
#include "lan_fixture.h"
#include "support/lan_seed.h"
#include "support/test_helpers.h"

namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

constexpr const char* kPeerAddress = "127.0.0.3";

qint64 msSince(Steady::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Steady::now() - start).count();
}

// Signed by `employee` with the time `aheadMs` ahead of the clock.
QByteArray signedHead(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                      qint64 employee = 2, const QString& digest = test::kLanDigest2,
                      qint64 aheadMs = 0) {
    const auto h = LanAuth::sign(method, path, body, employee, digest,
                                 QDateTime::currentDateTimeUtc().addMSecs(aheadMs));
    return "X-Tovan-Employee: " + h.employee + "\r\nX-Tovan-Timestamp: " + h.timestamp +
           "\r\nX-Tovan-Nonce: " + h.nonce + "\r\nX-Tovan-Signature: " + h.signature + "\r\n";
}

QByteArray signedHealth(qint64 employee = 2, const QString& digest = test::kLanDigest2,
                        qint64 aheadMs = 0) {
    return "GET /local/health HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           signedHead("GET", "/local/health", {}, employee, digest, aheadMs) +
           "Content-Length: 0\r\n\r\n";
}

// The n-th of many loopback addresses outside 127.0.0.0/16, where the
// peers and the fixed floods sit.
QByteArray rotatingAddress(int n) {
    return QStringLiteral("127.%1.%2.%3")
        .arg(1 + n / 62500)
        .arg(2 + n % 62500 / 250)
        .arg(1 + n % 250)
        .toLatin1();
}

// Binds `fd` to `from` and connects it to the server on loopback; a
// non-blocking socket may still be connecting when this returns.
bool bindAndConnect(int fd, const char* from, quint16 port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
           (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0 ||
            errno == EINPROGRESS);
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
    QByteArray in;
    const bool started = bindAndConnect(fd, from, port);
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
// it sends what `request` gives, reads until the server closes (handing
// what came back to `answered`, when given), and opens the next at once.
class Flood {
public:
    Flood(quint16 port, int addresses, int perAddress,
          std::function<QByteArray(int address)> request,
          std::function<void(const QByteArray&)> answered = {}) {
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < perAddress; ++i) {
                threads_.emplace_back([this, port, a, request, answered] {
                    const QByteArray from = QStringLiteral("127.0.1.%1").arg(10 + a).toLatin1();
                    while (!stop_) {
                        const QByteArray answer =
                            exchangeWithin(from.constData(), port, request(a), 60000, &stop_);
                        if (answered && !stop_) answered(answer);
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
    // What the harness is started with beyond the database.
    virtual QStringList serveOptions() const { return {}; }

    void SetUp() override {
        const QString db = dir.file(QStringLiteral("main_device.db"));
        QProcess seed;
        seed.start(QStringLiteral(TOVAN_LAN_HARNESS),
                   {QStringLiteral("seed"), QStringLiteral("--db"), db});
        ASSERT_TRUE(seed.waitForFinished(30000 * test::timeScale()));
        ASSERT_EQ(seed.exitCode(), 0);
        serverLog = dir.file(QStringLiteral("server.log"));
        server.setProgram(QStringLiteral(TOVAN_LAN_HARNESS));
        server.setArguments(QStringList{QStringLiteral("serve"), QStringLiteral("--db"), db} +
                            serveOptions());
        server.setStandardErrorFile(serverLog);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed blocks aside (256 MB by default): with
        // a small quarantine the server's memory is its own again.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (options.isEmpty() ? QString() : options + QLatin1Char(':')) +
                               QStringLiteral("quarantine_size_mb=4"));
        server.setProcessEnvironment(environment);
#endif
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

    QByteArray logText() {
        QFile file(serverLog);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int logLines() {
        return int(logText().count('\n'));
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

// A signed peer at its own address asks every half second for 10 s while
// other addresses flood: it is answered within 3 s nearly always, and the
// server's log grows by a line a second per address at most, not by a line
// per refused request.
TEST_P(LanFloodCaseTest, ASignedPeerIsServedAndTheLogStaysSmall) {
    const FloodCase c = GetParam();
    constexpr int kSeconds = 10;
    const int linesBefore = logLines();
    // A signed head is made once an address: the server waits for a body
    // that never comes and so never checks its signature, while signing the
    // 500 kB anew for every connection kept five cores of this program busy.
    std::vector<QByteArray> signedRequests;
    if (c.kind == FloodKind::signedHeads)
        for (int a = 0; a < c.addresses; ++a) signedRequests.push_back(floodRequest(c.kind, a));
    Flood flood(port, c.addresses, c.perAddress,
                [kind = c.kind, &signedRequests](int address) {
                    return signedRequests.empty() ? floodRequest(kind, address)
                                                  : signedRequests[address];
                });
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

namespace {

// The fixture's order lines and bodies, for orders sent to the harness.
struct HarnessOrders : lantest::LanServerTest {
    using LanServerTest::line;
    using LanServerTest::orderBody;
};

QByteArray signedKitchenRequest(const QByteArray& method, const QByteArray& path,
                                const QByteArray& body = {}) {
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           signedHead(method, path, body, 5, test::kLanDigest5) +
           (method == "GET" ? QByteArray() : QByteArray("Content-Type: application/json\r\n")) +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

// A signed device sends two orders of the most lines to the kitchen and then
// asks for the kitchen list flat out on 8 connections: a signed peer at its
// own address is still answered within 3 s nearly always, and the device
// itself is served too.
TEST_F(LanFloodTest, KitchenReadsOfLargeOrdersLeaveASignedPeerServed) {
    // Twenty asks of the peer: one may miss its 3 s.
    constexpr int kSeconds = 10;
    const int askWithinMs = 120000 * test::timeScale();
    Json lines = Json::array();
    for (std::size_t i = 0; i < kMaxOrderLines; ++i) lines.push_back(HarnessOrders::line(10, 1));
    const QByteArray body = HarnessOrders::orderBody(lines, 5);
    for (const QByteArray table : {"4", "7"}) {
        const QByteArray path = "/local/tables/" + table + "/order";
        ASSERT_TRUE(exchangeWithin("127.0.1.10", port, signedKitchenRequest("POST", path, body),
                                   askWithinMs)
                        .startsWith("HTTP/1.1 200"));
        ASSERT_TRUE(exchangeWithin("127.0.1.10", port,
                                   signedKitchenRequest("POST", path + "/send-kitchen"),
                                   askWithinMs)
                        .startsWith("HTTP/1.1 200"));
    }
    std::atomic<int> lists{0};
    std::atomic<int> refused{0};
    Flood flood(
        port, 1, 8, [](int) { return signedKitchenRequest("GET", "/local/kitchen/orders"); },
        [&](const QByteArray& answer) {
            // Both orders whole, each line with its product.
            if (answer.startsWith("HTTP/1.1 200") && answer.size() > 2 * 500 * 200) ++lists;
            if (answer.startsWith("HTTP/1.1 429")) ++refused;
        });
    // Where the tests run slower, the flood lasts as many times longer: under
    // the sanitizers the first list of a thousand lines takes more than ten
    // seconds to make, and none would come.
    const PeerRun run = underFlood(flood, kSeconds * test::timeScale());
    std::printf("[ figures  ] kitchen reads 1x8: %d of %d served within 3 s, p95 %lld ms; %d lists, "
                "%d refused\n",
                run.served, run.asked, static_cast<long long>(run.p95()), lists.load(),
                refused.load());
    std::fflush(stdout);
    EXPECT_GE(run.served * 100, run.asked * 95) << run.served << " of " << run.asked;
    EXPECT_GT(lists.load(), 0);
}

// Bound to another loopback address than 127.0.0.1, the harness names the
// address it listens on, not the device's own.
class LanHarnessBindTest : public LanFloodTest {
protected:
    QStringList serveOptions() const override {
        return {QStringLiteral("--bind"), QStringLiteral("127.0.15.2")};
    }
};

TEST_F(LanHarnessBindTest, TheStartLineNamesTheAddressListenedOn) {
    ASSERT_TRUE(test::waitUntil([&] { return logText().contains("Local server running on"); }));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("Local server running on 127.0.15.2:%1\n").arg(port).toLatin1()))
        << logText().data();
}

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

namespace {

// The store of nonces made small (a share of 200 for one employee or one
// address) so that one employee fills its share in seconds, where the
// store's own 200,000 take minutes.
class LanNonceStoreTest : public LanFloodTest {
protected:
    static constexpr int kSeenNonces = 3200;
    QStringList serveOptions() const override {
        return {QStringLiteral("--seen-nonces"), QString::number(kSeenNonces)};
    }
};

// Runs `work` on `threads` threads at once and waits for them.
void onThreads(int threads, const std::function<void()>& work) {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) running.emplace_back(work);
    for (std::thread& t : running) t.join();
}

// One request with a wrong signature from each of `others` addresses, eight
// at a time: how many were answered 401.
int wrongSignaturesFromOthers(quint16 port, int others, int limitMs) {
    std::atomic<int> next{0};
    std::atomic<int> refused{0};
    onThreads(8, [&] {
        for (int n; (n = next++) < others;) {
            if (exchangeWithin(rotatingAddress(n).constData(), port,
                               floodRequest(FloodKind::wrongSignatures, 0), limitMs)
                    .startsWith("HTTP/1.1 401"))
                ++refused;
        }
    });
    return refused;
}

// A masked text frame of `size` bytes (the mask is zero, so the payload is
// as sent).
QByteArray textFrame(int size) {
    QByteArray frame("\x81\xfe", 2);
    frame += char(size >> 8);
    frame += char(size & 0xff);
    frame += QByteArray(4, '\0');
    frame += QByteArray(size, 'a');
    return frame;
}

// A signed event stream from `from` sending `chunk` over and over and
// reading whatever comes back; when the server cuts it, or refuses it, a
// new one is opened. Counts the bytes sent and the streams opened.
void streamFlood(const char* from, quint16 port, const QByteArray& chunk,
                 const std::atomic<bool>& stop, std::atomic<qint64>& sent,
                 std::atomic<int>& opened) {
    while (!stop) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        const timeval slice{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        const QByteArray upgrade =
            "GET /local/events HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
            "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
            signedHead("GET", "/local/events", {}, 5, test::kLanDigest5) + "\r\n";
        QByteArray head;
        if (bindAndConnect(fd, from, port) &&
            ::send(fd, upgrade.constData(), size_t(upgrade.size()), MSG_NOSIGNAL) ==
                upgrade.size()) {
            const auto asked = Steady::now();
            char chunkIn[4096];
            while (!stop && !head.contains("\r\n\r\n") && msSince(asked) < 3000) {
                const ssize_t n = ::recv(fd, chunkIn, sizeof chunkIn, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
                if (n > 0) head.append(chunkIn, n);
            }
        }
        if (head.startsWith("HTTP/1.1 101")) {
            ++opened;
            qsizetype offset = 0;
            char in[65536];
            for (bool open = true; open && !stop;) {
                const ssize_t n = ::send(fd, chunk.constData() + offset,
                                         size_t(chunk.size() - offset), MSG_NOSIGNAL);
                if (n > 0) {
                    sent += n;
                    offset = (offset + n) % chunk.size();
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    open = false;
                }
                for (;;) {
                    const ssize_t got = ::recv(fd, in, sizeof in, MSG_DONTWAIT);
                    if (got > 0) continue;
                    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) open = false;
                    break;
                }
            }
        } else {
            std::this_thread::sleep_for(milliseconds(20));
        }
        ::close(fd);
    }
}

}  // namespace

// One employee's device signing health checks flat out from 8 addresses,
// with times 290 s ahead so that each nonce is remembered for almost ten
// minutes: past its share it is refused (429) alone, while another employee
// at another address is answered on every try, during the flood and after.
TEST_F(LanNonceStoreTest, OneEmployeePastItsShareIsRefusedAlone) {
    constexpr qint64 kAheadMs = 290000;
    std::atomic<int> flooderServed{0};
    std::atomic<int> flooderRefused{0};
    Flood flood(
        port, 8, 4, [](int) { return signedHealth(2, test::kLanDigest2, kAheadMs); },
        [&](const QByteArray& answer) {
            if (answer.startsWith("HTTP/1.1 200")) ++flooderServed;
            if (answer.startsWith("HTTP/1.1 429") && answer.contains("Too many requests"))
                ++flooderRefused;
        });
    const int limitMs = 3000 * test::timeScale();
    const auto asks = [&](int& asked, int& served) {
        const QByteArray answer =
            exchangeWithin("127.0.0.5", port, signedHealth(5, test::kLanDigest5), limitMs);
        ++asked;
        if (answer.startsWith("HTTP/1.1 200")) ++served;
    };
    int askedDuring = 0, servedDuring = 0;
    const auto start = Steady::now();
    // Until the flood has sent twice what the whole store holds.
    while ((flood.opened() < 2 * kSeenNonces || askedDuring < 20) &&
           msSince(start) < 120000 * test::timeScale()) {
        asks(askedDuring, servedDuring);
        std::this_thread::sleep_for(milliseconds(50));
    }
    const qint64 floodSent = flood.opened();
    flood.stop();
    int askedAfter = 0, servedAfter = 0;
    for (int i = 0; i < 20; ++i) asks(askedAfter, servedAfter);
    std::printf(
        "[ figures  ] %lld signed requests of one employee in %lld ms: %d answered, %d refused "
        "429; another employee %d of %d during, %d of %d after\n",
        static_cast<long long>(floodSent), static_cast<long long>(msSince(start)),
        flooderServed.load(), flooderRefused.load(), servedDuring, askedDuring, servedAfter,
        askedAfter);
    std::fflush(stdout);
    ASSERT_GE(floodSent, 2 * kSeenNonces);
    EXPECT_EQ(servedDuring, askedDuring);
    EXPECT_EQ(servedAfter, askedAfter);
    EXPECT_LE(flooderServed, kSeenNonces / LanAuth::SeenNonces::kShares);
    EXPECT_GT(flooderRefused, kSeenNonces);
}

// An address serving its cooling stays turned away while one request with a
// wrong signature from each of 4,300 other addresses overflows what the
// server remembers of addresses.
TEST_F(LanFloodTest, ACoolingOutlastsAFloodOfNewAddresses) {
    constexpr const char* kCooled = "127.0.0.50";
    constexpr int kOthers = 4300;
    static_assert(kOthers > LanPeerGuard::kMaxAddresses);
    const int limitMs = 3000 * test::timeScale();
    for (int i = 0; i < LanPeerGuard::kStrikes; ++i)
        ASSERT_TRUE(
            exchangeWithin(kCooled, port, floodRequest(FloodKind::wrongSignatures, 0), limitMs)
                .startsWith("HTTP/1.1 401"));
    const auto cooledAt = Steady::now();
    // Turned away: the connection is closed unread.
    EXPECT_TRUE(exchangeWithin(kCooled, port, signedHealth(), limitMs).isEmpty());

    const int refused = wrongSignaturesFromOthers(port, kOthers, limitMs);
    const qint64 tookMs = msSince(cooledAt);
    const QByteArray after = exchangeWithin(kCooled, port, signedHealth(), limitMs);
    std::printf("[ figures  ] %d other addresses refused in %lld ms; then the cooled one got %s\n",
                refused, static_cast<long long>(tookMs),
                after.isEmpty() ? "nothing" : after.left(12).constData());
    std::fflush(stdout);
    EXPECT_EQ(refused, kOthers);
    // Its cooling is ten seconds: the check means something only within it
    // (a slow build, under the sanitizers, may not send them all in time).
    if (tookMs >= LanPeerGuard::kFirstCoolingMs - 1000)
        GTEST_SKIP() << "the other addresses took " << tookMs << " ms, past the cooling";
    EXPECT_TRUE(after.isEmpty()) << after.left(12).data();
}

// An address cooled once and let in again is not forgotten when, after its
// cooling, one request with a wrong signature from each of 5,000 other
// addresses fills what the server keeps of addresses: twenty more wrong
// requests of its own turn it away again, and for twice as long (still
// turned away once the first cooling's length has passed).
TEST_F(LanFloodTest, ARepeatOffenderIsNotForgottenForAFloodOfNewAddresses) {
    constexpr const char* kOffender = "127.0.15.50";
    constexpr int kOthers = 5000;
    static_assert(kOthers > LanPeerGuard::kMaxAddresses);
    const int limitMs = 3000 * test::timeScale();
    const auto wrong = [&] {
        return exchangeWithin(kOffender, port, floodRequest(FloodKind::wrongSignatures, 0),
                              limitMs);
    };
    for (int i = 0; i < LanPeerGuard::kStrikes; ++i)
        ASSERT_TRUE(wrong().startsWith("HTTP/1.1 401"));
    ASSERT_TRUE(exchangeWithin(kOffender, port, signedHealth(), limitMs).isEmpty());
    // Let in again once its ten seconds are over.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::this_thread::sleep_for(milliseconds(200));
            return exchangeWithin(kOffender, port, signedHealth(), limitMs)
                .startsWith("HTTP/1.1 200");
        },
        LanPeerGuard::kFirstCoolingMs + 5000));

    const auto othersFrom = Steady::now();
    const int refused = wrongSignaturesFromOthers(port, kOthers, limitMs);
    const qint64 othersTookMs = msSince(othersFrom);
    int answered = 0;
    for (int i = 0; i < LanPeerGuard::kStrikes; ++i)
        if (wrong().startsWith("HTTP/1.1 401")) ++answered;
    const auto cooledAt = Steady::now();
    const QByteArray next21 = wrong();
    std::printf(
        "[ figures  ] %d other addresses refused in %lld ms; then %d of %d wrong requests of the "
        "offender answered, the next got %s\n",
        refused, static_cast<long long>(othersTookMs), answered, LanPeerGuard::kStrikes,
        next21.isEmpty() ? "nothing" : next21.left(12).constData());
    std::fflush(stdout);
    EXPECT_EQ(refused, kOthers);
    EXPECT_EQ(answered, LanPeerGuard::kStrikes);
    EXPECT_TRUE(next21.isEmpty()) << next21.left(12).data();
    // Twenty seconds this time, not ten.
    std::this_thread::sleep_until(cooledAt + milliseconds(LanPeerGuard::kFirstCoolingMs + 2000));
    EXPECT_TRUE(exchangeWithin(kOffender, port, signedHealth(), limitMs).isEmpty());
}

// Valid signed requests from eight addresses sent flat out: the log grows by
// a few lines a second and one line a second with the count held back, not by
// a line a request.
TEST_F(LanFloodTest, TheLogOfValidRequestsSentFlatOutStaysSmall) {
    // Thousands of requests: a line each would be hundreds of times the bound.
    constexpr int kSeconds = 5;
    const qsizetype logBefore = logText().size();
    std::atomic<int> served{0};
    {
        Flood flood(
            port, 8, 2,
            [](int address) {
                return address % 2 ? signedHealth(5, test::kLanDigest5) : signedHealth();
            },
            [&](const QByteArray& answer) {
                if (answer.startsWith("HTTP/1.1 200")) ++served;
            });
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    }
    // The last line of what was held back comes at the end of its second.
    test::waitUntil([&] { return false; }, 1500);
    const QByteArray grown = logText().mid(logBefore);
    std::printf("[ figures  ] %d valid requests served in %d s: %lld log bytes, %lld lines\n",
                served.load(), kSeconds, static_cast<long long>(grown.size()),
                static_cast<long long>(grown.count('\n')));
    std::fflush(stdout);
    ASSERT_GT(served, kSeconds * 100);
    // Served and refused lines (past a share of the nonces) each under their
    // own bound.
    EXPECT_LE(grown.count('\n'), 2 * (LanLogBudget::kLinesPerSecond + 1) * (kSeconds + 2));
    EXPECT_TRUE(grown.contains("Served ")) << grown.left(2000).data();
    EXPECT_TRUE(grown.contains("more requests of")) << grown.left(2000).data();
}

// Idle connections from 60,000 addresses in turn, more at once than the
// server holds, so that every newcomer makes the oldest give way: a refusal
// of another address each time. The log grows by a few lines a second and
// one line a second with the count held back, not by a line a refusal.
TEST_F(LanFloodTest, TheLogOfAFloodOverManyAddressesStaysSmall) {
    // Tens of thousands of refusals: a line each would be hundreds of times
    // the bound.
    constexpr int kSeconds = 5;
    constexpr int kAddresses = 60000;
    const qsizetype logBefore = logText().size();
    std::atomic<bool> stop{false};
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3 * LocalHttpFront::kMaxConnections / 2; ++t) {
        threads.emplace_back([&] {
            while (!stop)
                exchangeWithin(rotatingAddress(next++ % kAddresses).constData(), port, {}, 60000,
                               &stop);
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    stop = true;
    for (std::thread& t : threads) t.join();
    // The last line of held-back refusals comes at the end of its second.
    test::waitUntil([&] { return false; }, 1500);
    const QByteArray grown = logText().mid(logBefore);
    std::printf(
        "[ figures  ] %d connections from rotating addresses in %d s: %lld log bytes, "
        "%lld lines\n",
        next.load(), kSeconds, static_cast<long long>(grown.size()),
        static_cast<long long>(grown.count('\n')));
    std::fflush(stdout);
    // A thousand connections a second, a quarter of that where the tests run
    // four times slower (the sanitizers): still hundreds of times the lines.
    ASSERT_GT(next, kSeconds * 1000 / test::timeScale());
    // Under 1 MB for 30 s of it, and so in proportion for these seconds.
    EXPECT_LT(grown.size(), 1000 * 1000 * kSeconds / 30);
    EXPECT_LE(grown.count('\n'), (LanLogBudget::kLinesPerSecond + 1) * (kSeconds + 2));
    EXPECT_TRUE(grown.contains("without a line each")) << grown.left(2000).data();
}

// 32 signed event streams (16 addresses, two each) sending 60,000-byte text
// frames flat out, reading whatever the server sends and opening again when
// cut: the server's own memory grows by less than 100 MB, and a signed peer
// asking every half second is served.
TEST_F(LanFloodTest, StreamsSendingDataCannotGrowTheServer) {
    // Gigabytes sent, and twenty asks of the peer: one may miss its 3 s.
    constexpr int kSeconds = 10;
    const qint64 pid = server.processId();
    const qint64 residentBefore = statusKb(pid, "VmRSS:");
    ASSERT_GT(residentBefore, 0);
    QByteArray chunk;
    for (int i = 0; i < 4; ++i) chunk += textFrame(60000);
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> streams;
    for (int a = 0; a < LocalHttpFront::kMaxStreams; ++a) {
        streams.emplace_back([&, a] {
            const QByteArray from = QStringLiteral("127.0.2.%1").arg(10 + a / 2).toLatin1();
            streamFlood(from.constData(), port, chunk, stop, sent, opened);
        });
    }
    const PeerRun run = askEveryHalfSecond(port, kSeconds, 3000 * test::timeScale());
    stop = true;
    for (std::thread& t : streams) t.join();
    const qint64 peak = statusKb(pid, "VmHWM:");
    std::printf(
        "[ figures  ] %lld MB sent over %d streams opened in %d s: server resident %lld MB "
        "before, peak %lld MB; peer %d of %d served within 3 s, p95 %lld ms\n",
        static_cast<long long>(sent >> 20), opened.load(), kSeconds,
        static_cast<long long>(residentBefore >> 10), static_cast<long long>(peak >> 10),
        run.served, run.asked, static_cast<long long>(run.p95()));
    std::fflush(stdout);
    ASSERT_GE(opened, LocalHttpFront::kMaxStreams);
    EXPECT_LT(peak - residentBefore, 100 * 1024);
    EXPECT_GE(run.served * 100, run.asked * 95) << run.served << " of " << run.asked;
}
