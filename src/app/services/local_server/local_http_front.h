#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/services/local_server/lan_auth.h"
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
// network) opening idle connections cannot keep the others out. When every
// slot is taken, a newcomer takes the slot of the oldest connection that has
// not shown a valid signature; signed connections (event streams included)
// and those of addresses that signed lately keep theirs, so idle connections
// from many addresses cannot keep the devices out either.
class LocalHttpFront : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    // From the connection to the whole head, and to the whole request.
    static constexpr int kHeadTimeoutMs = 2500;
    static constexpr int kRequestTimeoutMs = 10000;
    static constexpr int kMaxConnections = 64;
    // A waiter or kitchen device needs its event WebSocket and a handful of
    // requests at once (the network manager opens up to six per host).
    static constexpr int kMaxConnectionsPerPeer = 8;
    // How long an address counts as a signing device after its last signed
    // request: past a few of the devices' 15 s health checks.
    static constexpr qint64 kSignedPeerMemoryMs = 60000;
    // Addresses remembered at once; only signed requests enter, so this
    // bounds a shop's devices with a wide margin.
    static constexpr qsizetype kMaxSignedPeers = 256;
    static constexpr qint64 kMaxFrameBytes = 64 * 1024;
    static constexpr const char* kEventsPath = "/local/events";

    explicit LocalHttpFront(std::shared_ptr<const LocalSite> site, QObject* parent = nullptr);
    ~LocalHttpFront() override;

    // Throws std::runtime_error naming the address and the reason.
    void listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    // Stops listening and cuts every connection at once.
    void closeNow();
    int openConnections() const;
    // Those of one peer address (an IPv4-mapped address counts as its IPv4).
    int openConnections(const QHostAddress& peer) const;

private:
    void accept();
    // Closes the oldest connection that may give way; false when none may.
    bool makeRoom();
    // The connection's request or upgrade was signed by a known employee.
    void markSigned(const QTcpSocket* socket);
    bool signedLately(const QHostAddress& peer) const;

    struct Open {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        bool signedRequest = false;
    };

    std::shared_ptr<const LocalSite> site_;
    std::shared_ptr<LanAuth::SeenNonces> nonces_;
    QTcpServer* server_;
    QWebSocketServer* webSockets_;
    // In the order of acceptance, so the first that may give way is the one
    // that has waited longest without a signed request.
    QList<Open> sockets_;
    QElapsedTimer clock_;
    // When each address last had a signed request through, on clock_.
    QHash<QHostAddress, qint64> signedPeers_;
};
