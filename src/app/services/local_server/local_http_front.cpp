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
        case 408: return "Request Timeout";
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

// A socket whose unwritten output is capped: a write that finds more than
// the cap waiting is refused and the connection closed, so a peer that does
// not read (or answers pings faster than it takes the pongs) cannot grow
// the server. One write may pass the cap, so an answer of any size goes out.
class CappedSocket : public QTcpSocket {
public:
    using QTcpSocket::QTcpSocket;

protected:
    qint64 writeData(const char* data, qint64 size) override {
        if (bytesToWrite() <= LocalHttpFront::kMaxUnwrittenBytes)
            return QTcpSocket::writeData(data, size);
        if (!closing_) {
            closing_ = true;
            qCInfo(serverLog()).noquote()
                << "Closed a connection of" << peerAddress().toString() << ": more than"
                << LocalHttpFront::kMaxUnwrittenBytes << "bytes left unread";
            // Not inside the writer's call, which may still use the socket.
            QTimer::singleShot(0, this, &QAbstractSocket::abort);
        }
        setErrorString(QStringLiteral("Too much output left unread"));
        return -1;
    }

private:
    bool closing_ = false;
};

class CappedServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new CappedSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        addPendingConnection(socket);
    }
};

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

// Writes the answer and closes; a peer that does not take it in is cut after
// a while, so an answered connection does not hold its slot for good.
void answer(const QPointer<QTcpSocket>& socket, const QByteArray& method,
            const LocalResponse& response) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    if (!response.contentType.isEmpty()) out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (method != "HEAD") out += response.body;
    // Released with the connection, however it ends.
    if (response.hold) QObject::connect(socket.data(), &QObject::destroyed, [hold = response.hold] {});
    socket->write(out);
    socket->disconnectFromHost();
    if (socket && socket->state() != QAbstractSocket::UnconnectedState)
        QTimer::singleShot(LocalHttpFront::kLingerMs, socket.data(), &QAbstractSocket::abort);
}

// What a text frame took on the wire: its UTF-8 bytes, not its characters.
qint64 utf8Bytes(const QString& text) {
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Each half of a surrogate pair is half of four bytes.
        bytes += unit < 0x80 ? 1 : unit < 0x800 || c.isSurrogate() ? 2 : 3;
    }
    return bytes;
}

using Nonces = std::shared_ptr<LanAuth::SeenNonces>;

LanAuth::Claim claimOf(const Head& head) {
    return {
        head.headers.value(LanAuth::kEmployeeHeader), head.headers.value(LanAuth::kTimestampHeader),
        head.headers.value(LanAuth::kSignatureHeader), head.headers.value(LanAuth::kNonceHeader)};
}

// An answer and, when the request was refused, why (for the log only: the
// peer gets the answer's text).
struct Outcome {
    LocalResponse response;
    QString refused{};
};

// The refusal of a request whose signature does not hold or whose nonce was
// taken before; none when it may be served.
QCoro::Task<std::optional<Outcome>> authRefusal(std::shared_ptr<const LocalSite> site,
                                                Nonces nonces, Head head, QByteArray body,
                                                QHostAddress peer) {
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
                              *LanAuth::claimedTime(claim), now.toMSecsSinceEpoch(), peer)) {
            case LanAuth::SeenNonces::Outcome::fresh: co_return std::nullopt;
            case LanAuth::SeenNonces::Outcome::replay:
                refused = QStringLiteral("nonce used before");
                break;
            case LanAuth::SeenNonces::Outcome::full:
                co_return Outcome{localErrorResponse(QStringLiteral("Too many requests"), 429),
                                  QStringLiteral("too many recent requests")};
            case LanAuth::SeenNonces::Outcome::beyondShare:
                co_return Outcome{
                    localErrorResponse(QStringLiteral("Too many requests"), 429),
                    QStringLiteral("too many recent requests of its employee or address")};
        }
    }
    co_return Outcome{localErrorResponse(QStringLiteral("Unauthorized"), 401), *refused};
}

// A head with the four signing headers and a time inside the window. Its
// signature needs the body; until that has come, nothing of it is trusted.
bool looksSigned(const Head& head) {
    const LanAuth::Claim claim = claimOf(head);
    if (claim.signature.isEmpty() || claim.nonce.isEmpty() || !LanAuth::claimedEmployee(claim))
        return false;
    const std::optional<qint64> at = LanAuth::claimedTime(claim);
    return at && std::abs(Clock::now().toMSecsSinceEpoch() - *at) <= LanAuth::kWindowMs;
}

// What a connection tells the front about its slot.
struct SlotUse {
    // A signed head whose body is still coming: none when it may wait for
    // it, else the status to refuse it with.
    std::function<std::optional<int>()> unverified;
    // The whole request is in and its signature being checked.
    std::function<void()> checking;
    // The signature held: the slot is not taken from it.
    std::function<void()> verified;
    // The upgrade passed its checks: none when one more stream is allowed
    // (the slot is then a stream's), else the status to refuse it with.
    std::function<std::optional<int>()> stream;
    // A refused request; `strike` when it counts against its address.
    std::function<void(int status, const QByteArray& method, const QByteArray& path,
                       const QString& why, bool strike)>
        refused;
    // A request answered (or an event stream opened).
    std::function<void(int status, const QByteArray& method, const QByteArray& path, qint64 tookMs)>
        served;
};

QCoro::Task<Outcome> respond(std::shared_ptr<const LocalSite> site, Nonces nonces, Head head,
                             QByteArray body, QHostAddress peer, std::function<void()> verified) {
    const QByteArray routeMethod = head.method == "HEAD" ? QByteArray("GET") : head.method;
    const std::optional<LocalRoute> route = site->routes(routeMethod, head.path);
    if (!route) co_return Outcome{text(404, "Route not found"), QStringLiteral("no such route")};
    LocalRequest request{routeMethod, head.path, head.headers, body, 0, peer};
    if (!route->open) {
        std::optional<Outcome> refused = co_await authRefusal(site, nonces, head, body, peer);
        if (refused) co_return std::move(*refused);
        request.employeeId = *LanAuth::claimedEmployee(claimOf(head));
        verified();
    }
    if ((routeMethod == "POST" || routeMethod == "PATCH") &&
        !isJsonType(head.headers.value("content-type")))
        co_return Outcome{localErrorResponse(QStringLiteral("Unsupported media type"), 415),
                          QStringLiteral("not JSON")};
    LocalResponse response = co_await route->handler(std::move(request));
    co_return Outcome{std::move(response)};
}

// The event endpoint's own order of checks; none when the upgrade may go on.
QCoro::Task<std::optional<Outcome>> upgradeRefusal(std::shared_ptr<const LocalSite> site,
                                                   Nonces nonces, Head head, QHostAddress peer) {
    const bool upgrade = hasToken(head.headers.value("connection"), "upgrade") &&
                         head.headers.value("upgrade").toLower() == "websocket";
    if (!upgrade)
        co_return Outcome{text(404, "Only WebSocket connections are supported."),
                          QStringLiteral("not an upgrade")};
    if (head.headers.contains("origin"))
        co_return Outcome{text(403, "Forbidden"), QStringLiteral("from a web page")};
    std::optional<Outcome> refused = co_await authRefusal(site, nonces, head, {}, peer);
    if (refused) co_return refused;
    const QByteArray key = head.headers.value("sec-websocket-key");
    if (head.version != "HTTP/1.1" || head.headers.value("sec-websocket-version") != "13" ||
        QByteArray::fromBase64(key).size() != 16)
        co_return Outcome{text(400, "Bad WebSocket upgrade"), QStringLiteral("bad upgrade")};
    co_return std::nullopt;
}

// One connection: the head is only peeked until it is whole, so that an
// accepted upgrade reaches the WebSocket server unread.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, QHostAddress peer, std::shared_ptr<const LocalSite> site,
               Nonces nonces, QPointer<QWebSocketServer> webSockets, SlotUse use)
        : QObject(socket),
          socket_(socket),
          peer_(std::move(peer)),
          site_(std::move(site)),
          nonces_(std::move(nonces)),
          webSockets_(std::move(webSockets)),
          use_(std::move(use)) {
        took_.start();
        socket->setReadBufferSize(64 * 1024);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &Connection::late);
        // A peer that is slow with its head is an idle slot taken.
        timer_.start(LocalHttpFront::kHeadTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        read();
    }

private:
    void refuse(int status, const LocalResponse& response, const QString& why,
                bool strike = false) {
        busy_ = true;
        timer_.stop();
        const QByteArray method = head_ ? head_->method : QByteArray("-");
        const QByteArray path = head_ ? head_->path : QByteArray("-");
        use_.refused(status, method, path, why, strike);
        answer(socket_, method, response);
    }
    void refuse(int status, const QByteArray& body, const QString& why) {
        refuse(status, text(status, body), why);
    }

    void late() {
        if (!socket_) return;
        // Nothing of the request yet, or an upgrade not checked in the
        // request's time: the connection only goes.
        if (!head_ || busy_) {
            socket_->abort();
            return;
        }
        refuse(408, localErrorResponse(QStringLiteral("Request timeout"), 408),
               QStringLiteral("body not sent in time"));
    }

    void read() {
        if (busy_ || !socket_) return;
        if (!head_) {
            const QByteArray peeked = socket_->peek(LocalHttpFront::kMaxHeadBytes + 4);
            const qsizetype end = peeked.indexOf("\r\n\r\n");
            if (end < 0) {
                if (peeked.size() >= LocalHttpFront::kMaxHeadBytes)
                    refuse(431, "Request header fields too large",
                           QStringLiteral("head too large"));
                return;
            }
            head_ = parseHead(peeked.left(end));
            if (!head_) return refuse(400, "Bad request", QStringLiteral("not HTTP"));
            if (head_->path == LocalHttpFront::kEventsPath && head_->method == "GET") {
                busy_ = true;
                timer_.start(
                    std::max<qint64>(0, LocalHttpFront::kRequestTimeoutMs - took_.elapsed()));
                use_.checking();
                detach(upgrade(), QStringLiteral("LocalServer"));
                return;
            }
            if (head_->headers.contains("transfer-encoding"))
                return refuse(411, "Length required", QStringLiteral("not a Content-Length body"));
            const QByteArray lengthText = head_->headers.value("content-length", "0");
            const std::optional<qint64> length = contentLength(lengthText);
            if (!length) return refuse(400, "Bad request", QStringLiteral("bad Content-Length"));
            if (*length > LocalHttpFront::kMaxBodyBytes)
                return refuse(413, localErrorResponse(QStringLiteral("Payload too large"), 413),
                              QStringLiteral("body too large"));
            need_ = *length;
            socket_->read(end + 4);
            timer_.start(std::clamp<qint64>(LocalHttpFront::kRequestTimeoutMs - took_.elapsed(), 0,
                                            LocalHttpFront::kBodyTimeoutMs));
            body_ += socket_->read(need_);
            if (body_.size() < need_) {
                const std::optional<LocalRoute> route = site_->routes(
                    head_->method == "HEAD" ? QByteArray("GET") : head_->method, head_->path);
                // Only a signed route's head is vetted; the rest wait as idle.
                if (route && !route->open && looksSigned(*head_))
                    detach(vet(), QStringLiteral("LocalServer"));
                return;
            }
        } else {
            body_ += socket_->read(need_ - body_.size());
        }
        if (body_.size() < need_) return;
        busy_ = true;
        timer_.stop();
        use_.checking();
        detach(serve(), QStringLiteral("LocalServer"));
    }

    // A head that waits for its body: an unknown employee is refused at
    // once, and the rest hold their slot only while the caps allow.
    QCoro::Task<> vet() {
        const QPointer<Connection> self = this;
        const std::shared_ptr<const LocalSite> site = site_;
        const qint64 id = *LanAuth::claimedEmployee(claimOf(*head_));
        const QString digest = co_await site->digestOf(id);
        if (!self || busy_ || !socket_) co_return;
        if (digest.isEmpty()) {
            refuse(401, localErrorResponse(QStringLiteral("Unauthorized"), 401),
                   QStringLiteral("unknown employee or no stored digest"), true);
            co_return;
        }
        // Beyond its own share the address is at fault; beyond the share of
        // all, the others are.
        if (const std::optional<int> full = use_.unverified())
            refuse(*full, localErrorResponse(QStringLiteral("Too many requests"), *full),
                   QStringLiteral("too many requests waiting for their body"), *full == 429);
    }

    QCoro::Task<> serve() {
        QPointer<QTcpSocket> socket = socket_;
        const QElapsedTimer took = took_;
        const Head head = *head_;
        const SlotUse use = use_;
        const Outcome outcome = co_await respond(site_, nonces_, head, body_, peer_, use.verified);
        finish(socket, head, outcome, took, use);
    }

    static void finish(const QPointer<QTcpSocket>& socket, const Head& head, const Outcome& outcome,
                       const QElapsedTimer& took, const SlotUse& use) {
        if (outcome.refused.isEmpty())
            use.served(outcome.response.status, head.method, head.path, took.elapsed());
        else
            use.refused(outcome.response.status, head.method, head.path, outcome.refused,
                        outcome.response.status == 401);
        answer(socket, head.method, outcome.response);
    }

    QCoro::Task<> upgrade() {
        QPointer<QTcpSocket> socket = socket_;
        QPointer<QWebSocketServer> webSockets = webSockets_;
        const QElapsedTimer took = took_;
        const Head head = *head_;
        QPointer<Connection> self = this;
        const SlotUse use = use_;
        const std::optional<Outcome> refused = co_await upgradeRefusal(site_, nonces_, head, peer_);
        if (refused) {
            finish(socket, head, *refused, took, use);
            co_return;
        }
        if (!self || !socket || !webSockets) co_return;
        // Checked and taken with no suspension between, so two upgrades at
        // once cannot both take the last stream.
        if (const std::optional<int> full = use.stream()) {
            finish(socket, head,
                   {localErrorResponse(QStringLiteral("Too many event streams"), *full),
                    QStringLiteral("too many event streams")},
                   took, use);
            co_return;
        }
        use.served(101, head.method, head.path, took.elapsed());
        timer_.stop();
        socket->disconnect(this);
        socket->disconnect(socket);
        // Room for a few whole frames: a stream that sends faster than it is
        // read waits in the socket buffers and its sender, not in this one.
        socket->setReadBufferSize(LocalHttpFront::kMaxStreamReadBytes);
        // The WebSocket server owns the socket from here; this object goes.
        setParent(nullptr);
        deleteLater();
        socket->setParent(nullptr);
        webSockets->handleConnection(socket);
    }

    QPointer<QTcpSocket> socket_;
    QHostAddress peer_;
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
    : LocalHttpFront(std::move(site), Options{.times = times}, parent) {}

LocalHttpFront::LocalHttpFront(std::shared_ptr<const LocalSite> site, Options options,
                               QObject* parent)
    : QObject(parent),
      site_(std::move(site)),
      nonces_(std::make_shared<LanAuth::SeenNonces>(options.seenNonces)),
      times_(options.times),
      server_(new CappedServer(this)),
      webSockets_(
          new QWebSocketServer(QStringLiteral("Tovan"), QWebSocketServer::NonSecureMode, this)) {
    clock_.start();
    connect(server_, &QTcpServer::newConnection, this, &LocalHttpFront::accept);
    connect(webSockets_, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* channel = webSockets_->nextPendingConnection()) {
            channel->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
            channel->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
            channel->setReadBufferSize(kMaxStreamReadBytes);
            keepAlive(channel);
            limitInbound(channel);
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
    // Connections turned away wait in this queue too: a short one full of
    // them drops a device's connection attempt, which then retries only a
    // second later.
    server_->setListenBacklogSize(kListenBacklog);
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

qint64 LocalHttpFront::nowMs() const {
    return clock_.elapsed();
}

int LocalHttpFront::count(Use use, const std::optional<QHostAddress>& peer) const {
    int n = 0;
    for (const Open& open : sockets_)
        if (open.use == use && (!peer || open.peer == *peer) && isOpen(open.socket)) ++n;
    return n;
}

LocalHttpFront::Use* LocalHttpFront::find(const QTcpSocket* socket) {
    for (Open& open : sockets_)
        if (open.socket == socket) return &open.use;
    return nullptr;
}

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

int LocalHttpFront::waitingRequests() const {
    return count(Use::unverified);
}

int LocalHttpFront::openStreams() const {
    return count(Use::stream);
}

int LocalHttpFront::openStreams(const QHostAddress& peer) const {
    return count(Use::stream, peerKey(peer));
}

void LocalHttpFront::accept() {
    // QTcpServer accepts for as long as the queue has connections: a flood
    // reconnecting as fast as it is turned away would keep the event loop
    // here. A few per turn; the rest wait in the queue (which then pauses
    // accepting) for the next turn, after every other event.
    while (acceptedThisTurn_ < kAcceptsPerTurn) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (!socket) return;
        if (acceptedThisTurn_++ == 0) {
            QTimer::singleShot(0, this, [this] {
                acceptedThisTurn_ = 0;
                if (server_->hasPendingConnections()) accept();
            });
        }
        sockets_.removeIf([](const Open& open) { return !isOpen(open.socket); });
        const QHostAddress peer = peerKey(socket->peerAddress());
        const bool cooling = guard_.cooling(peer, nowMs());
        if (cooling || openConnections(peer) >= kMaxConnectionsPerPeer ||
            (openConnections() >= kMaxConnections && !makeRoom())) {
            if (cooling)
                refused(peer, 0, "-", "-", QStringLiteral("its address is cooling"), false);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        sockets_.append({socket, peer});
        const QPointer<LocalHttpFront> self = this;
        const QPointer<QTcpSocket> which = socket;
        const auto markAs = [self, which](Use use) {
            return [self, which, use] {
                if (self && which) self->mark(which, use);
            };
        };
        SlotUse use{[self, which]() -> std::optional<int> {
                        if (!self || !which) return 503;
                        return self->admitUnverified(which);
                    },
                    markAs(Use::checking),
                    markAs(Use::request),
                    [self, which]() -> std::optional<int> {
                        if (!self || !which) return 503;
                        return self->admitStream(which);
                    },
                    [self, peer](int status, const QByteArray& method, const QByteArray& path,
                                 const QString& why, bool strike) {
                        if (self) self->refused(peer, status, method, path, why, strike);
                    },
                    [self, peer](int status, const QByteArray& method, const QByteArray& path,
                                 qint64 tookMs) {
                        if (self) self->served(peer, status, method, path, tookMs);
                    }};
        new Connection(socket, peer, site_, nonces_, webSockets_, std::move(use));
    }
}

bool LocalHttpFront::makeRoom() {
    const auto closeOldest = [this](Use use) {
        for (qsizetype i = 0; i < sockets_.size(); ++i) {
            const QPointer<QTcpSocket> socket = sockets_[i].socket;
            if (sockets_[i].use != use || !isOpen(socket)) continue;
            // Connections accepted in one burst may hold a whole head not
            // read yet: reading it now tells what the connection is.
            if (use == Use::idle) socket->waitForReadyRead(0);
            if (sockets_[i].use != use || !isOpen(socket)) continue;
            refused(sockets_[i].peer, 0, "-", "-",
                    QStringLiteral("all connections taken, its oldest gave way"), false);
            socket->abort();
            return true;
        }
        return false;
    };
    // A request still waiting for its body costs its sender nothing; a
    // request whose whole body is being checked has cost it the most.
    return closeOldest(Use::unverified) || closeOldest(Use::idle) || closeOldest(Use::checking);
}

void LocalHttpFront::mark(const QTcpSocket* socket, Use use) {
    Use* mine = find(socket);
    // A protected slot stays so.
    if (mine && *mine != Use::request && *mine != Use::stream) *mine = use;
}

std::optional<int> LocalHttpFront::admitUnverified(const QTcpSocket* socket) {
    const auto mine = std::find_if(sockets_.begin(), sockets_.end(),
                                   [socket](const Open& open) { return open.socket == socket; });
    if (mine == sockets_.end()) return 503;
    if (count(Use::unverified, mine->peer) >= kMaxUnverifiedPerPeer) return 429;
    if (count(Use::unverified) >= kMaxUnverified) return 503;
    mine->use = Use::unverified;
    return std::nullopt;
}

void LocalHttpFront::refused(const QHostAddress& peer, int status, const QByteArray& method,
                             const QByteArray& path, const QString& why, bool strike) {
    const qint64 now = nowMs();
    if (strike) {
        if (const std::optional<qint64> cooling = guard_.strike(peer, now)) {
            if (refusals_.budget.takeCooling(peer, now))
                qCWarning(serverLog()).noquote()
                    << "Turning away" << peer.toString() << "for" << *cooling / 1000
                    << "s: its requests keep failing";
            else
                summarizeLater(refusals_);
        }
    }
    const std::optional<int> heldBack = guard_.logRefusal(peer, now);
    if (!heldBack) return;
    if (!refusals_.budget.take(peer, 1 + *heldBack, now)) {
        summarizeLater(refusals_);
        return;
    }
    QString line =
        QStringLiteral("Refused %1 %2 of %3: %4")
            .arg(QString::fromLatin1(method), QString::fromUtf8(path), peer.toString(), why);
    if (status > 0) line += QStringLiteral(" (%1)").arg(status);
    if (*heldBack > 0) line += QStringLiteral("; %1 more since the line before").arg(*heldBack);
    qCInfo(serverLog()).noquote() << line;
}

void LocalHttpFront::served(const QHostAddress& peer, int status, const QByteArray& method,
                            const QByteArray& path, qint64 tookMs) {
    if (!served_.budget.take(peer, 1, nowMs())) {
        summarizeLater(served_);
        return;
    }
    qCDebug(serverLog()).noquote()
        << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << tookMs << "ms"
        << QString::fromLatin1(method) << status << QString::fromUtf8(path);
}

void LocalHttpFront::summarizeLater(BudgetedLog& log) {
    if (log.summaryDue) return;
    log.summaryDue = true;
    const qint64 wait = std::max<qint64>(0, log.budget.periodEndMs() - nowMs());
    QTimer::singleShot(wait, this, [this, &log] {
        log.summaryDue = false;
        const std::optional<LanLogBudget::HeldBack> held = log.budget.summary();
        if (!held) return;
        QString line = QStringLiteral("%1 %2 more requests of %3%4 addresses without a line each")
                           .arg(log.verb)
                           .arg(held->requests)
                           .arg(held->moreAddresses ? QStringLiteral("over ") : QString())
                           .arg(held->addresses);
        if (held->coolings > 0)
            line += QStringLiteral("; %1 addresses turned away").arg(held->coolings);
        if (log.debug)
            qCDebug(serverLog()).noquote() << line;
        else
            qCInfo(serverLog()).noquote() << line;
    });
}

std::optional<int> LocalHttpFront::admitStream(const QTcpSocket* socket) {
    const auto mine = std::find_if(sockets_.begin(), sockets_.end(),
                                   [socket](const Open& open) { return open.socket == socket; });
    if (mine == sockets_.end()) return 503;
    if (openStreams(mine->peer) >= kMaxStreamsPerPeer) return 429;
    if (openStreams() >= kMaxStreams) return 503;
    mine->use = Use::stream;
    return std::nullopt;
}

void LocalHttpFront::limitInbound(QWebSocket* channel) {
    const QPointer<LocalHttpFront> self = this;
    const QHostAddress peer = peerKey(channel->peerAddress());
    auto received = std::make_shared<qint64>(0);
    const auto count = [self, channel, peer, received](qint64 bytes) {
        if (*received > kMaxStreamInboundBytes) return;
        *received += bytes;
        if (*received <= kMaxStreamInboundBytes) return;
        if (self)
            self->refused(peer, 0, "GET", kEventsPath,
                          QStringLiteral("its event stream sent more than %1 bytes of data")
                              .arg(kMaxStreamInboundBytes),
                          false);
        // Not inside the reader's call, which may still use the socket. The
        // peer is told why; one that does not take the close in is cut.
        QTimer::singleShot(0, channel, [channel] {
            channel->close(QWebSocketProtocol::CloseCodeTooMuchData,
                           QStringLiteral("Too much data"));
            QTimer::singleShot(LocalHttpFront::kLingerMs, channel, &QWebSocket::abort);
        });
    };
    connect(channel, &QWebSocket::textFrameReceived, channel,
            [count](const QString& frame, bool) { count(utf8Bytes(frame)); });
    connect(channel, &QWebSocket::binaryFrameReceived, channel,
            [count](const QByteArray& frame, bool) { count(frame.size()); });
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
    connect(deadline, &QTimer::timeout, channel, [channel, ping, pongTimeoutMs] {
        qCInfo(serverLog()).noquote()
            << "Closed an event stream: no pong within" << pongTimeoutMs << "ms";
        ping->stop();
        // The peer is told why; one that does not take the close in either
        // is cut.
        channel->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("No pong"));
        QTimer::singleShot(LocalHttpFront::kLingerMs, channel, &QWebSocket::abort);
    });
    ping->start(times_.pingIntervalMs);
}
