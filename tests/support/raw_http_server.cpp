/*
 * Serves scripted answers over local TCP sockets, one request per connection. accept() pairs a
 * socket with a Connection, readFrom() gathers bytes until the request is whole and calls the
 * script, and answer() writes the first bytes and starts the timer whose ticks send the rest.
 * drop() frees the Connection when the socket disconnects. Everything after start() is driven by
 * signals, so an event loop must run.
 */
#include "support/raw_http_server.h"

#include <QTimer>
#include <algorithm>

#include "support/test_helpers.h"

namespace test {

// Owned by connections_ and freed by drop() or the server's destructor. The QPointer turns null if
// the socket is deleted first.
struct RawHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray received;
    bool answering = false;
    RawAnswer answer;
    qint64 offset = 0;
    QTimer* timer = nullptr;  // a child of the socket
};

RawAnswer RawAnswer::http(int status, const QByteArray& contentType, const QByteArray& body) {
    RawAnswer answer;
    answer.bytes = head(status, contentType, body.size()) + body;
    return answer;
}

QByteArray RawAnswer::head(int status, const QByteArray& contentType, qint64 contentLength) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

RawHttpServer::RawHttpServer(Script script, QObject* parent)
    : QObject(parent), script_(std::move(script)) {
    connect(&server_, &QTcpServer::newConnection, this, &RawHttpServer::accept);
}

RawHttpServer::~RawHttpServer() {
    server_.close();
    for (Connection* connection : connections_) {
        if (connection->socket) {
            // Must come before abort(), which can emit disconnected: drop() would then erase from
            // connections_ during this loop and free the connection a second time.
            connection->socket->disconnect(this);
            connection->socket->abort();
            delete connection->socket;
        }
        delete connection;
    }
}

quint16 RawHttpServer::start() {
    if (!server_.listen(loopback(), kAnyPort)) return 0;
    return server_.serverPort();
}

QString RawHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/api").arg(server_.serverPort());
}

int RawHttpServer::openConnections() const {
    return int(std::count_if(connections_.begin(), connections_.end(), [](Connection* c) {
        return c->socket && c->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void RawHttpServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* connection = new Connection;
        connection->socket = socket;
        connections_.push_back(connection);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, connection]() { readFrom(connection); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, connection]() { drop(connection); });
    }
}

void RawHttpServer::readFrom(Connection* connection) {
    connection->received += connection->socket->readAll();
    if (connection->answering) return;  // one request per connection
    const qsizetype headEnd = connection->received.indexOf("\r\n\r\n");
    // The head can arrive in several pieces; the next readyRead tries again with all bytes so far.
    if (headEnd < 0) return;
    const QByteArray head = connection->received.left(headEnd);
    qint64 length = 0;
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // With the blank line found at 80 and a Content-Length of 20, this waits for 80 + 4 + 20 = 104
    // bytes. Without that header the length stays 0.
    if (connection->received.size() < headEnd + 4 + length) return;
    const QList<QByteArray> words = head.left(head.indexOf('\r')).split(' ');
    const QByteArray method = words.value(0);
    QByteArray path = words.value(1);
    // The script sees the path without query and prefix: "/api/items?page=2" becomes "/items".
    if (const qsizetype query = path.indexOf('?'); query >= 0) path.truncate(query);
    if (path.startsWith("/api")) path.remove(0, 4);
    ++requests_;
    connection->answering = true;
    // Set before the script runs, so that it can read this request's headers through
    // requestHead().
    requestHead_ = head;
    answer(connection, script_(method, path));
}

void RawHttpServer::answer(Connection* connection, RawAnswer answer) {
    connection->answer = std::move(answer);
    // write() returns -1 on failure; the max keeps that from lowering the total.
    bytesWritten_ += std::max<qint64>(0, connection->socket->write(connection->answer.bytes));
    connection->timer = new QTimer(connection->socket);
    connect(connection->timer, &QTimer::timeout, this, [this, connection]() { tick(connection); });
    connection->timer->start(connection->answer.intervalMs);
    // The first tick runs at once, so an answer with neither drip nor filler does not wait an
    // interval before it closes.
    tick(connection);
}

void RawHttpServer::tick(Connection* connection) {
    QTcpSocket* socket = connection->socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        if (connection->timer) connection->timer->stop();
        return;
    }
    const RawAnswer& answer = connection->answer;
    if (connection->offset < answer.drip.size()) {
        // A drip of 5 bytes with chunk 2 goes out as 2, 2 and 1, and the following tick moves on
        // to filler or closing. At least one byte is taken, so a chunk of 0 still advances.
        const QByteArray piece = answer.drip.mid(connection->offset, std::max(1, answer.chunk));
        connection->offset += piece.size();
        bytesWritten_ += std::max<qint64>(0, socket->write(piece));
        return;
    }
    if (!answer.filler.isEmpty()) {
        bytesWritten_ += std::max<qint64>(0, socket->write(answer.filler));
        return;
    }
    connection->timer->stop();
    // Bytes still queued are sent before the socket closes. With none queued, disconnected can
    // fire inside this call and drop() frees the connection, so nothing may use it afterwards.
    if (answer.closeAfter) socket->disconnectFromHost();
}

void RawHttpServer::drop(Connection* connection) {
    const auto it = std::find(connections_.begin(), connections_.end(), connection);
    if (it == connections_.end()) return;
    connections_.erase(it);
    // The timer lives until its socket is deleted, so it is stopped here; a later tick would use
    // the freed connection.
    if (connection->timer) connection->timer->stop();
    if (connection->socket) {
        connection->socket->disconnect(this);
        // drop() runs inside a signal of this very socket, so its deletion must wait for the event
        // loop.
        connection->socket->deleteLater();
    }
    delete connection;
}

}  // namespace test
