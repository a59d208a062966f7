#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/services/local_server/lan_auth.h"
#include "app/services/local_server/lan_peer_guard.h"
#include "app/services/local_server/local_http.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// One route of the server's table.
struct LocalRoute {
    LocalRouteHandler handler;
    // Only the discovery answer is served to peers that do not sign.
    bool open = false;
};

// What the front serves: the route table, the event endpoint's receiver and
// the signing check's key lookup.
struct LocalSite {
    // The route for a method and path (HEAD is asked as GET), or none: 404.
    std::function<std::optional<LocalRoute>(const QByteArray& method, const QByteArray& path)>
        routes;
    // The stored password digest of an employee; empty when unknown.
    std::function<QCoro::Task<QString>(qint64 employeeId)> digestOf;
    // Receives each WebSocket connection of "/local/events".
    std::function<void(QWebSocket*)> subscribe;
};

// A small HTTP/1.1 server on QTcpServer that enforces its caps before any
// body is buffered: Content-Length bodies only, one request per connection,
// every answer closes the connection. Signed upgrades of "/local/events" are
// handed to a QWebSocketServer. Each peer address holds a few connections
// at most and must send its head quickly, so one device (or anyone on the
// network) opening idle connections cannot keep the others out.
//
// Trust is earned before a slot is held: a connection is protected only once
// its request's signature holds. A signed-looking head whose body is still
// coming costs nothing to forge, so such requests are few per address and
// in all, their bodies must come quickly (else 408), and they are the first
// to give way when every slot is taken; then the oldest idle connection, then
// one whose whole request is being checked. An address whose requests keep
// failing their signature is turned away at accept for a while. Event streams
// stay open for as long as their peer answers pings, so they are capped per
// address and in all: whatever the streams hold, half of the slots remain for
// requests. What waits to be written to any connection is capped, so a peer
// that does not read cannot grow the server; so is what is read ahead of a
// stream, and a stream that sends data (the events flow the other way) is cut.
class LocalHttpFront : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    // From the connection to the whole head, and to the whole request.
    static constexpr int kHeadTimeoutMs = 2500;
    static constexpr int kRequestTimeoutMs = 10000;
    static constexpr int kMaxConnections = 64;
    static constexpr int kListenBacklog = 1024;
    static constexpr int kAcceptsPerTurn = 16;
    // From the whole head to the whole body.
    static constexpr int kBodyTimeoutMs = 5000;
    // Requests whose body is still coming, so their signature is unchecked.
    static constexpr int kMaxUnverifiedPerPeer = 2;
    static constexpr int kMaxUnverified = kMaxConnections / 4;
    // Output a connection may leave unread; past it the connection is closed.
    static constexpr qint64 kMaxUnwrittenBytes = 1024 * 1024;
    // How long an answered connection may take to take in its answer.
    static constexpr int kLingerMs = 10000;
    // A waiter or kitchen device needs its event WebSocket and a handful of
    // requests at once (the network manager opens up to six per host).
    static constexpr int kMaxConnectionsPerPeer = 8;
    // A device keeps one event stream; the second covers a reconnect whose
    // old stream the server has not seen close yet.
    static constexpr int kMaxStreamsPerPeer = 2;
    static constexpr int kMaxStreams = kMaxConnections / 2;
    // A stream is pinged this often and closed when a pong has not come
    // this long after a ping: a device gone from the network (or one that
    // only holds the slot) gives it back.
    static constexpr int kStreamPingIntervalMs = 30000;
    static constexpr int kStreamPongTimeoutMs = 30000;
    static constexpr qint64 kMaxFrameBytes = 64 * 1024;
    // What the server reads ahead of one stream: past it the stream's data
    // waits in the socket buffers and then in its sender.
    static constexpr qint64 kMaxStreamReadBytes = 4 * kMaxFrameBytes;
    // The events flow from the server only, so whatever data a stream sends
    // is read and dropped; past this much in all the stream is cut, so that
    // the streams cannot keep the server busy with it.
    static constexpr qint64 kMaxStreamInboundBytes = 1024 * 1024;
    static constexpr const char* kEventsPath = "/local/events";

    struct StreamTimes {
        int pingIntervalMs = kStreamPingIntervalMs;
        int pongTimeoutMs = kStreamPongTimeoutMs;
    };
    // Everything a test may set smaller to reach the caps quickly.
    struct Options {
        StreamTimes times{};
        qsizetype seenNonces = LanAuth::SeenNonces::kDefaultCapacity;
    };

    explicit LocalHttpFront(std::shared_ptr<const LocalSite> site, QObject* parent = nullptr);
    LocalHttpFront(std::shared_ptr<const LocalSite> site, StreamTimes times,
                   QObject* parent = nullptr);
    LocalHttpFront(std::shared_ptr<const LocalSite> site, Options options,
                   QObject* parent = nullptr);
    ~LocalHttpFront() override;

    // Throws std::runtime_error naming the address and the reason.
    void listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    // Stops listening and cuts every connection at once.
    void closeNow();
    int openConnections() const;
    // Those of one peer address (an IPv4-mapped address counts as its IPv4).
    int openConnections(const QHostAddress& peer) const;

    // Requests whose signed head is in and whose body is still coming.
    int waitingRequests() const;

    // Open event streams: all, and those of one peer address.
    int openStreams() const;
    int openStreams(const QHostAddress& peer) const;

private:
    // What a connection's slot holds, for the choice of the one that gives
    // way to a newcomer.
    enum class Use { idle, unverified, checking, request, stream };

    void accept();
    // Closes the connection that gives way first; false when all are
    // protected.
    bool makeRoom();
    void mark(const QTcpSocket* socket, Use use);
    // Marks a signed head whose body is still coming when the caps allow one
    // more; else the status to refuse it with.
    std::optional<int> admitUnverified(const QTcpSocket* socket);
    // A refused request (status 0: a connection closed unanswered): logged
    // at most once a second per address, and with `strike` counted against
    // the address, which is turned away for a while when they keep coming.
    void refused(const QHostAddress& peer, int status, const QByteArray& method,
                 const QByteArray& path, const QString& why, bool strike);
    qint64 nowMs() const;
    // A request served: logged while the bound of all such lines allows.
    void served(const QHostAddress& peer, int status, const QByteArray& method,
                const QByteArray& path, qint64 tookMs);
    // The lines of one kind under one bound, and whether the line telling
    // what it held back is due.
    struct BudgetedLog {
        // The first word of the line telling what was held back.
        QString verb;
        // Served requests go to the debug output, refusals to the info one.
        bool debug = false;
        LanLogBudget budget{};
        bool summaryDue = false;
    };
    // Writes the line of what the bound held back once its second is over.
    void summarizeLater(BudgetedLog& log);
    // Marks the connection as an event stream when the caps allow one more;
    // else the status to refuse the upgrade with.
    std::optional<int> admitStream(const QTcpSocket* socket);
    // Pings the stream and closes it when its pongs stop.
    void keepAlive(QWebSocket* channel) const;
    // Cuts the stream once the data it sent passes the cap.
    void limitInbound(QWebSocket* channel);

    struct Open {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        Use use = Use::idle;
    };

    Use* find(const QTcpSocket* socket);
    int count(Use use, const std::optional<QHostAddress>& peer = std::nullopt) const;

    std::shared_ptr<const LocalSite> site_;
    std::shared_ptr<LanAuth::SeenNonces> nonces_;
    StreamTimes times_;
    QTcpServer* server_;
    QWebSocketServer* webSockets_;
    // In the order of acceptance, so the first that may give way is the one
    // that has waited longest.
    QList<Open> sockets_;
    int acceptedThisTurn_ = 0;
    LanPeerGuard guard_;
    BudgetedLog refusals_{QStringLiteral("Refused")};
    // Served requests are logged under a bound of their own: a peer's valid
    // traffic can neither fill the disk nor crowd the refusals out.
    BudgetedLog served_{QStringLiteral("Served"), true};
    QElapsedTimer clock_;
};
