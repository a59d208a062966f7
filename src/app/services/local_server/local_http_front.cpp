#include "app/services/local_server/local_http_front.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/services/local_server/lan_auth.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"

namespace {

const QLoggingCategory& serverLog() {
    return logFor(QStringLiteral("LocalServer"));
}

QByteArray reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 415: return "Unsupported Media Type";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

LocalResponse text(int status, const QByteArray& body) {
    return {status, "text/plain; charset=utf-8", body};
}

struct Head {
    QByteArray method;
    QByteArray path;
    QByteArray version;
    QMap<QByteArray, QByteArray> headers;
};

// The request line and headers; none when they are not HTTP/1.x.
std::optional<Head> parseHead(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty()) return std::nullopt;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    if (first.size() != 3 || first[0].isEmpty() || !first[1].startsWith('/') ||
        !first[2].startsWith("HTTP/1."))
        return std::nullopt;
    for (char c : first[0])
        if (c < 'A' || c > 'Z') return std::nullopt;
    Head head{first[0], first[1], first[2], {}};
    const qsizetype query = head.path.indexOf('?');
    if (query >= 0) head.path.truncate(query);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return std::nullopt;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A repeated header is joined, so two different lengths never parse.
        if (head.headers.contains(name))
            head.headers[name] += ", " + value;
        else
            head.headers.insert(name, value);
    }
    return head;
}

std::optional<qint64> contentLength(const QByteArray& value) {
    if (value.isEmpty() || value.size() > 15) return std::nullopt;
    for (char c : value)
        if (c < '0' || c > '9') return std::nullopt;
    return value.toLongLong();
}

bool hasToken(const QByteArray& list, const QByteArray& token) {
    for (const QByteArray& part : list.split(','))
        if (part.trimmed().toLower() == token) return true;
    return false;
}

bool isJsonType(const QByteArray& contentType) {
    return contentType.split(';').first().trimmed().toLower() == "application/json";
}

void answer(const QPointer<QTcpSocket>& socket, const QByteArray& method, const QByteArray& path,
            const LocalResponse& response, const QElapsedTimer& took) {
    qCDebug(serverLog()).noquote()
        << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << took.elapsed() << "ms"
        << QString::fromLatin1(method) << response.status << QString::fromUtf8(path);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    if (!response.contentType.isEmpty()) out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (method != "HEAD") out += response.body;
    socket->write(out);
    socket->disconnectFromHost();
}

using Nonces = std::shared_ptr<LanAuth::SeenNonces>;

LanAuth::Claim claimOf(const Head& head) {
    return {head.headers.value(LanAuth::kEmployeeHeader),
            head.headers.value(LanAuth::kTimestampHeader),
            head.headers.value(LanAuth::kSignatureHeader),
            head.headers.value(LanAuth::kNonceHeader)};
}

// The answer to a request whose signature does not hold or whose nonce was
// taken before; none when it may be served.
QCoro::Task<std::optional<LocalResponse>> authRefusal(std::shared_ptr<const LocalSite> site,
                                                      Nonces nonces, Head head, QByteArray body) {
    const LanAuth::Claim claim = claimOf(head);
    QString digest;
    if (const auto id = LanAuth::claimedEmployee(claim)) digest = co_await site->digestOf(*id);
    // Read after the wait: the check and the entry below run without a
    // suspension between them, so two copies of one request cannot both pass.
    const QDateTime now = Clock::now();
    std::optional<QString> refused =
        LanAuth::refusal(claim, head.method, head.path, body, digest, now);
    if (!refused) {
        switch (nonces->admit(*LanAuth::claimedEmployee(claim), claim.nonce,
                              *LanAuth::claimedTime(claim), now.toMSecsSinceEpoch())) {
            case LanAuth::SeenNonces::Outcome::fresh: co_return std::nullopt;
            case LanAuth::SeenNonces::Outcome::replay:
                refused = QStringLiteral("nonce used before");
                break;
            case LanAuth::SeenNonces::Outcome::full:
                qCWarning(serverLog()).noquote()
                    << "Refused" << QString::fromUtf8(head.path) << ": too many recent requests";
                co_return localErrorResponse(QStringLiteral("Too many requests"), 429);
        }
    }
    qCInfo(serverLog()).noquote() << "Refused" << QString::fromUtf8(head.path) << ":" << *refused;
    co_return localErrorResponse(QStringLiteral("Unauthorized"), 401);
}

// A head with the four signing headers and a time inside the window: its
// request counts as in progress while its body comes, so a newcomer does not
// take its slot. The signature itself needs the body; a forged head holds
// the slot for the request's time at most.
bool looksSigned(const Head& head) {
    const LanAuth::Claim claim = claimOf(head);
    if (claim.signature.isEmpty() || claim.nonce.isEmpty() || !LanAuth::claimedEmployee(claim))
        return false;
    const std::optional<qint64> at = LanAuth::claimedTime(claim);
    return at && std::abs(Clock::now().toMSecsSinceEpoch() - *at) <= LanAuth::kWindowMs;
}

// What a connection tells the front about its slot.
struct SlotUse {
    // A request is in progress: the slot is not taken from it.
    std::function<void()> request;
    // The upgrade passed its checks: none when one more stream is allowed
    // (the slot is then a stream's), else the status to refuse it with.
    std::function<std::optional<int>()> stream;
};

QCoro::Task<LocalResponse> respond(std::shared_ptr<const LocalSite> site, Nonces nonces, Head head,
                                   QByteArray body) {
    const QByteArray routeMethod = head.method == "HEAD" ? QByteArray("GET") : head.method;
    const std::optional<LocalRoute> route = site->routes(routeMethod, head.path);
    if (!route) co_return text(404, "Route not found");
    LocalRequest request{routeMethod, head.path, head.headers, body, 0};
    if (!route->open) {
        if (std::optional<LocalResponse> refused = co_await authRefusal(site, nonces, head, body))
            co_return std::move(*refused);
        request.employeeId = *LanAuth::claimedEmployee(claimOf(head));
    }
    if ((routeMethod == "POST" || routeMethod == "PATCH") &&
        !isJsonType(head.headers.value("content-type")))
        co_return localErrorResponse(QStringLiteral("Unsupported media type"), 415);
    co_return co_await route->handler(std::move(request));
}

// The event endpoint's own order of checks; none when the upgrade may go on.
QCoro::Task<std::optional<LocalResponse>> upgradeRefusal(std::shared_ptr<const LocalSite> site,
                                                         Nonces nonces, Head head) {
    const bool upgrade = hasToken(head.headers.value("connection"), "upgrade") &&
                         head.headers.value("upgrade").toLower() == "websocket";
    if (!upgrade) co_return text(404, "Only WebSocket connections are supported.");
    if (head.headers.contains("origin")) co_return text(403, "Forbidden");
    if (std::optional<LocalResponse> refused = co_await authRefusal(site, nonces, head, {}))
        co_return refused;
    const QByteArray key = head.headers.value("sec-websocket-key");
    if (head.version != "HTTP/1.1" || head.headers.value("sec-websocket-version") != "13" ||
        QByteArray::fromBase64(key).size() != 16)
        co_return text(400, "Bad WebSocket upgrade");
    co_return std::nullopt;
}

// One connection: the head is only peeked until it is whole, so that an
// accepted upgrade reaches the WebSocket server unread.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, std::shared_ptr<const LocalSite> site, Nonces nonces,
               QPointer<QWebSocketServer> webSockets, SlotUse use)
        : QObject(socket),
          socket_(socket),
          site_(std::move(site)),
          nonces_(std::move(nonces)),
          webSockets_(std::move(webSockets)),
          use_(std::move(use)) {
        took_.start();
        socket->setReadBufferSize(64 * 1024);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, socket, &QTcpSocket::abort);
        // A peer that is slow with its head is an idle slot taken; the body
        // then gets the rest of the request's time.
        timer_.start(LocalHttpFront::kHeadTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        read();
    }

private:
    void refuse(int status, const QByteArray& body, const QByteArray& method = "-",
                const QByteArray& path = "-") {
        busy_ = true;
        timer_.stop();
        answer(socket_, method, path, text(status, body), took_);
    }

    void read() {
        if (busy_ || !socket_) return;
        if (!head_) {
            const QByteArray peeked = socket_->peek(LocalHttpFront::kMaxHeadBytes + 4);
            const qsizetype end = peeked.indexOf("\r\n\r\n");
            if (end < 0) {
                if (peeked.size() >= LocalHttpFront::kMaxHeadBytes)
                    refuse(431, "Request header fields too large");
                return;
            }
            head_ = parseHead(peeked.left(end));
            if (!head_) return refuse(400, "Bad request");
            timer_.start(std::max<qint64>(0, LocalHttpFront::kRequestTimeoutMs - took_.elapsed()));
            if (looksSigned(*head_)) use_.request();
            if (head_->path == LocalHttpFront::kEventsPath && head_->method == "GET") {
                busy_ = true;
                detach(upgrade(), QStringLiteral("LocalServer"));
                return;
            }
            if (head_->headers.contains("transfer-encoding"))
                return refuse(411, "Length required", head_->method, head_->path);
            const QByteArray lengthText = head_->headers.value("content-length", "0");
            const std::optional<qint64> length = contentLength(lengthText);
            if (!length) return refuse(400, "Bad request", head_->method, head_->path);
            if (*length > LocalHttpFront::kMaxBodyBytes) {
                busy_ = true;
                timer_.stop();
                return answer(socket_, head_->method, head_->path,
                              localErrorResponse(QStringLiteral("Payload too large"), 413), took_);
            }
            need_ = *length;
            socket_->read(end + 4);
        }
        body_ += socket_->read(need_ - body_.size());
        if (body_.size() < need_) return;
        busy_ = true;
        timer_.stop();
        use_.request();
        detach(serve(), QStringLiteral("LocalServer"));
    }

    QCoro::Task<> serve() {
        QPointer<QTcpSocket> socket = socket_;
        const QElapsedTimer took = took_;
        const Head head = *head_;
        const LocalResponse response = co_await respond(site_, nonces_, head, body_);
        answer(socket, head.method, head.path, response, took);
    }

    QCoro::Task<> upgrade() {
        QPointer<QTcpSocket> socket = socket_;
        QPointer<QWebSocketServer> webSockets = webSockets_;
        const QElapsedTimer took = took_;
        const Head head = *head_;
        QPointer<Connection> self = this;
        const std::function<std::optional<int>()> admit = use_.stream;
        const std::optional<LocalResponse> refused = co_await upgradeRefusal(site_, nonces_, head);
        if (refused) {
            answer(socket, head.method, head.path, *refused, took);
            co_return;
        }
        if (!self || !socket || !webSockets) co_return;
        // Checked and taken with no suspension between, so two upgrades at
        // once cannot both take the last stream.
        if (const std::optional<int> full = admit()) {
            answer(socket, head.method, head.path,
                   localErrorResponse(QStringLiteral("Too many event streams"), *full), took);
            co_return;
        }
        qCDebug(serverLog()).noquote() << "WebSocket upgrade" << QString::fromUtf8(head.path);
        timer_.stop();
        socket->disconnect(this);
        socket->disconnect(socket);
        socket->setReadBufferSize(0);
        // The WebSocket server owns the socket from here; this object goes.
        setParent(nullptr);
        deleteLater();
        socket->setParent(nullptr);
        webSockets->handleConnection(socket);
    }

    QPointer<QTcpSocket> socket_;
    std::shared_ptr<const LocalSite> site_;
    Nonces nonces_;
    QPointer<QWebSocketServer> webSockets_;
    SlotUse use_;
    QTimer timer_;
    QElapsedTimer took_;
    std::optional<Head> head_;
    qint64 need_ = 0;
    QByteArray body_;
    bool busy_ = false;
};

}  // namespace

LocalHttpFront::LocalHttpFront(std::shared_ptr<const LocalSite> site, QObject* parent)
    : LocalHttpFront(std::move(site), StreamTimes{}, parent) {}

LocalHttpFront::LocalHttpFront(std::shared_ptr<const LocalSite> site, StreamTimes times,
                               QObject* parent)
    : QObject(parent),
      site_(std::move(site)),
      nonces_(std::make_shared<LanAuth::SeenNonces>()),
      times_(times),
      server_(new QTcpServer(this)),
      webSockets_(
          new QWebSocketServer(QStringLiteral("Tovan"), QWebSocketServer::NonSecureMode, this)) {
    connect(server_, &QTcpServer::newConnection, this, &LocalHttpFront::accept);
    connect(webSockets_, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* channel = webSockets_->nextPendingConnection()) {
            channel->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
            channel->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
            keepAlive(channel);
            if (site_->subscribe)
                site_->subscribe(channel);
            else
                channel->deleteLater();
        }
    });
}

LocalHttpFront::~LocalHttpFront() {
    closeNow();
}

void LocalHttpFront::listen(const QHostAddress& address, quint16 port) {
    if (!server_->listen(address, port))
        throw std::runtime_error(QStringLiteral("Cannot listen on %1:%2: %3")
                                     .arg(address.toString())
                                     .arg(port)
                                     .arg(server_->errorString())
                                     .toStdString());
}

quint16 LocalHttpFront::port() const {
    return server_->serverPort();
}

void LocalHttpFront::closeNow() {
    server_->close();
    const auto sockets = sockets_;
    sockets_.clear();
    for (const Open& open : sockets)
        if (open.socket) open.socket->abort();
}

namespace {
QHostAddress peerKey(const QHostAddress& address) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : address;
}

bool isOpen(const QPointer<QTcpSocket>& socket) {
    return socket && socket->state() != QAbstractSocket::UnconnectedState;
}
}  // namespace

int LocalHttpFront::openConnections() const {
    int n = 0;
    for (const Open& open : sockets_)
        if (isOpen(open.socket)) ++n;
    return n;
}

int LocalHttpFront::openConnections(const QHostAddress& peer) const {
    const QHostAddress key = peerKey(peer);
    int n = 0;
    for (const Open& open : sockets_)
        if (open.peer == key && isOpen(open.socket)) ++n;
    return n;
}

int LocalHttpFront::openStreams() const {
    int n = 0;
    for (const Open& open : sockets_)
        if (open.use == Use::stream && isOpen(open.socket)) ++n;
    return n;
}

int LocalHttpFront::openStreams(const QHostAddress& peer) const {
    const QHostAddress key = peerKey(peer);
    int n = 0;
    for (const Open& open : sockets_)
        if (open.use == Use::stream && open.peer == key && isOpen(open.socket)) ++n;
    return n;
}

void LocalHttpFront::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        sockets_.removeIf([](const Open& open) { return !isOpen(open.socket); });
        const QHostAddress peer = peerKey(socket->peerAddress());
        if (openConnections(peer) >= kMaxConnectionsPerPeer ||
            (openConnections() >= kMaxConnections && !makeRoom())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        sockets_.append({socket, peer});
        const QPointer<LocalHttpFront> self = this;
        const QPointer<QTcpSocket> which = socket;
        SlotUse use{[self, which] {
                        if (self && which) self->markRequest(which);
                    },
                    [self, which]() -> std::optional<int> {
                        if (!self || !which) return 503;
                        return self->admitStream(which);
                    }};
        new Connection(socket, site_, nonces_, webSockets_, std::move(use));
    }
}

bool LocalHttpFront::makeRoom() {
    for (qsizetype i = 0; i < sockets_.size(); ++i) {
        const QPointer<QTcpSocket> socket = sockets_[i].socket;
        if (sockets_[i].use != Use::idle || !isOpen(socket)) continue;
        // Connections accepted in one burst may hold a whole head not read
        // yet: reading it now makes its request one in progress, not idle.
        socket->waitForReadyRead(0);
        if (sockets_[i].use != Use::idle || !isOpen(socket)) continue;
        qCDebug(serverLog()).noquote()
            << "All connections taken: closing the oldest idle one, of"
            << sockets_[i].peer.toString();
        socket->abort();
        return true;
    }
    return false;
}

void LocalHttpFront::markRequest(const QTcpSocket* socket) {
    for (Open& open : sockets_) {
        if (open.socket != socket) continue;
        if (open.use == Use::idle) open.use = Use::request;
        return;
    }
}

std::optional<int> LocalHttpFront::admitStream(const QTcpSocket* socket) {
    const auto mine = std::find_if(sockets_.begin(), sockets_.end(),
                                   [socket](const Open& open) { return open.socket == socket; });
    if (mine == sockets_.end()) return 503;
    if (openStreams(mine->peer) >= kMaxStreamsPerPeer) {
        qCInfo(serverLog()).noquote()
            << "Refused an event stream: its address holds" << kMaxStreamsPerPeer;
        return 429;
    }
    if (openStreams() >= kMaxStreams) {
        qCInfo(serverLog()).noquote() << "Refused an event stream: all" << kMaxStreams << "taken";
        return 503;
    }
    mine->use = Use::stream;
    return std::nullopt;
}

void LocalHttpFront::keepAlive(QWebSocket* channel) const {
    // Both timers are the channel's, so they end with it wherever it goes.
    auto* ping = new QTimer(channel);
    auto* deadline = new QTimer(channel);
    deadline->setSingleShot(true);
    const int pongTimeoutMs = times_.pongTimeoutMs;
    connect(ping, &QTimer::timeout, channel, [channel, deadline, pongTimeoutMs] {
        // The deadline runs from the first ping left unanswered.
        if (!deadline->isActive()) deadline->start(pongTimeoutMs);
        channel->ping();
    });
    connect(channel, &QWebSocket::pong, deadline, &QTimer::stop);
    connect(deadline, &QTimer::timeout, channel, [channel, pongTimeoutMs] {
        qCInfo(serverLog()).noquote()
            << "Closed an event stream: no pong within" << pongTimeoutMs << "ms";
        channel->abort();
    });
    ping->start(times_.pingIntervalMs);
}
