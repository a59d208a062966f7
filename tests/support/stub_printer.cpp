/*
 * Plays a network printer on loopback: accepts connections, gathers what each one sends and files
 * it as a job when the connection ends. Everything after listen() arrives through Qt signals, so
 * it needs a running event loop.
 */
#include "support/stub_printer.h"

#include <QTcpSocket>
#include <memory>

namespace test {

StubPrinter::StubPrinter(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &StubPrinter::accept);
}

StubPrinter::~StubPrinter() {
    // A connection still open reports its end while the server destroys it,
    // after the recorded jobs are gone: it must report to nobody by then.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) socket->disconnect(this);
}

bool StubPrinter::listen(quint16 port) {
    return server_.listen(QHostAddress::LocalHost, port);
}

void StubPrinter::dropConnections(int n, qsizetype afterBytes) {
    dropsLeft_ = n;
    dropAfter_ = afterBytes;
}

void StubPrinter::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        // Settled on accepting: a marked connection uses up one drop even if it ends before
        // reaching the limit.
        const bool drop = dropsLeft_ > 0;
        if (drop) --dropsLeft_;
        const qsizetype limit = dropAfter_;
        connect(socket, &QTcpSocket::readyRead, this, [socket, received, drop, limit] {
            received->append(socket->readAll());
            if (drop && received->size() >= limit) socket->abort();
        });
        // abort() emits disconnected too, so a cut connection is also filed as a job, with the
        // bytes received until then.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, received] {
            received->append(socket->readAll());
            jobs_.append(*received);
            if (onJob) onJob(*received);
            socket->deleteLater();
        });
    }
}

quint16 refusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), after which serverPort() gives 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace test
