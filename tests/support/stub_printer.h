#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <functional>
#include <memory>

#include "app/printing/hardware/tcp_printer_transport.h"

namespace test {

// The network transport for a stub: without the pauses between raster
// chunks that a real printer's buffer needs and a stub does not.
inline std::shared_ptr<TcpPrinterTransport> stubPrinterTransport() {
    return std::make_shared<TcpPrinterTransport>([](int) -> QCoro::Task<> { co_return; });
}

// A network printer on 127.0.0.1: records each connection's bytes. It can cut
// the first connections short to make the sender try again.
class StubPrinter : public QObject {
public:
    explicit StubPrinter(QObject* parent = nullptr);
    ~StubPrinter() override;

    // 0 picks a free port. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return server_.serverPort(); }
    void close() { server_.close(); }

    // The next n connections are dropped after `afterBytes` bytes.
    void dropConnections(int n, qsizetype afterBytes);

    // Bytes of every finished connection, in the order they closed.
    const QList<QByteArray>& jobs() const { return jobs_; }

    // Called with each connection's bytes when it closes.
    std::function<void(const QByteArray&)> onJob;

private:
    void accept();

    QTcpServer server_;
    QList<QByteArray> jobs_;
    int dropsLeft_ = 0;
    qsizetype dropAfter_ = 0;
};

// A loopback port on which nothing listens: connections are refused.
quint16 refusedLoopbackPort();

}  // namespace test
