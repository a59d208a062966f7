#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

namespace test {

// What the raw server writes for one request, byte for byte: nothing is
// checked or completed, so an answer may be malformed, cut short or endless.
struct RawAnswer {
    // Written at once: status line, headers and as much body as given.
    QByteArray bytes;
    // Written next, `chunk` bytes per tick.
    QByteArray drip;
    int chunk = 1;
    int intervalMs = 10;
    // Written once per tick after those, for as long as the peer stays.
    QByteArray filler;
    // Closes once `bytes` and `drip` are out (never while filler flows);
    // false keeps the connection open and silent.
    bool closeAfter = true;

    // A well-formed answer with its Content-Length and Connection: close.
    // An empty content type sends none.
    static RawAnswer http(int status, const QByteArray& contentType, const QByteArray& body);
    // The head of an answer that promises `contentLength` bytes, then
    // `body`. For answers cut short or grown without bound.
    static QByteArray head(int status, const QByteArray& contentType, qint64 contentLength);
};

// An HTTP peer on 127.0.0.1 that writes raw bytes on a timer. Qt HttpServer
// cannot drip, lie about lengths or keep talking after the client is gone;
// this can. Each request is read whole (head and Content-Length body) before
// its answer starts.
class RawHttpServer : public QObject {
    Q_OBJECT
public:
    using Script = std::function<RawAnswer(const QByteArray& method, const QByteArray& path)>;

    explicit RawHttpServer(Script script, QObject* parent = nullptr);
    ~RawHttpServer() override;

    // Binds 127.0.0.1 only on a port the system picks; 0 on failure.
    quint16 start();
    // http://127.0.0.1:<port>/api
    QString baseUrl() const;
    void setScript(Script script) { script_ = std::move(script); }
    // The head of the request being answered, for a script that reads its
    // headers.
    const QByteArray& requestHead() const { return requestHead_; }

    // Answer bytes written so far, over every connection.
    qint64 bytesWritten() const { return bytesWritten_; }
    // Connections still open on this side.
    int openConnections() const;
    int requests() const { return requests_; }

private:
    struct Connection;
    void accept();
    void readFrom(Connection* connection);
    void answer(Connection* connection, RawAnswer answer);
    void tick(Connection* connection);
    void drop(Connection* connection);

    Script script_;
    QTcpServer server_;
    std::vector<Connection*> connections_;
    QByteArray requestHead_;
    qint64 bytesWritten_ = 0;
    int requests_ = 0;
};

}  // namespace test
