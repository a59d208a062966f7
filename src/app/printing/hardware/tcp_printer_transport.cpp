#include "app/printing/hardware/tcp_printer_transport.h"

#include <QCoroTimer>
#include <QTcpSocket>
#include <memory>
#include <stdexcept>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/printing/escpos/esc_pos_bytes.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "helper/wait_once.h"

namespace {
constexpr int kAttempts = 3;
constexpr int kRasterPauseMs = 50;
constexpr int kLongChunkPauseMs = 12;
constexpr int kLongChunk = 512;

const QLoggingCategory& tcpPrintLog() {
    return logFor(QStringLiteral("PrintServices"));
}

QCoro::Task<> sleepMs(int ms) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

struct SocketDeleter {
    void operator()(QTcpSocket* s) const {
        s->abort();
        s->deleteLater();
    }
};
}  // namespace

PrinterPause realPrinterPause() {
    return &sleepMs;
}

TcpPrinterTransport::TcpPrinterTransport(PrinterPause pause) : pause_(std::move(pause)) {}

QCoro::Task<> TcpPrinterTransport::sendPayload(QTcpSocket* socket, QByteArray bytes) {
    for (const QByteArray& chunk : splitEscPosPayloadForNetworkSend(bytes)) {
        if (chunk.isEmpty()) continue;
        if (socket->write(QByteArray(chunk.constData(), chunk.size())) != chunk.size())
            throw std::runtime_error(socket->errorString().toStdString());
        // The flush: every byte handed to the system before the next chunk. A
        // printer that stops reading would otherwise hold the job forever.
        while (socket->bytesToWrite() > 0) {
            // A reset ends the wait as well as progress does.
            const bool moved = co_await waitForAny(
                socket, std::chrono::milliseconds(writeStallMs_), [] { return true; },
                &QIODevice::bytesWritten, &QAbstractSocket::stateChanged);
            if (!moved || socket->state() != QAbstractSocket::ConnectedState) {
                throw std::runtime_error(socket->state() == QAbstractSocket::ConnectedState
                                             ? "printer stopped taking data"
                                             : socket->errorString().toStdString());
            }
        }
        if (escpos::isRasterChunk(chunk))
            co_await pause_(kRasterPauseMs);
        else if (chunk.size() >= kLongChunk)
            co_await pause_(kLongChunkPauseMs);
    }
}

QCoro::Task<> TcpPrinterTransport::attempt(QString host, quint16 port, QByteArray bytes) {
    std::unique_ptr<QTcpSocket, SocketDeleter> socket(new QTcpSocket);
    // Waits for the outcome, not only for success: a refused connection ends
    // the attempt at once instead of after the whole time-out.
    QTcpSocket* raw = socket.get();
    const auto settled = [raw] {
        return raw->state() != QAbstractSocket::HostLookupState &&
               raw->state() != QAbstractSocket::ConnectingState;
    };
    raw->connectToHost(host, port);
    if (!settled()) {
        // Awaited apart from the test: g++ 12 leaks the frame of a task
        // awaited inside a condition. A printer that accepts and resets in
        // one pass changes the state twice before the wait ends: it ends at
        // the first settled state, and the state read next is the last.
        const bool inTime =
            co_await waitForSignal(raw, &QAbstractSocket::stateChanged,
                                   std::chrono::milliseconds(connectTimeoutMs_), settled);
        if (!inTime) throw std::runtime_error("connection timed out");
    }
    if (raw->state() != QAbstractSocket::ConnectedState)
        throw std::runtime_error(raw->errorString().toStdString());
    co_await sendPayload(raw, bytes);
    raw->disconnectFromHost();
    if (raw->state() != QAbstractSocket::UnconnectedState)
        co_await waitForSignal(raw, &QAbstractSocket::disconnected,
                               std::chrono::milliseconds(writeStallMs_));
}

QCoro::Task<bool> TcpPrinterTransport::send(QString host, quint16 port, QByteArray bytes) {
    for (int n = 1; n <= kAttempts; ++n) {
        std::exception_ptr failure;
        try {
            co_await attempt(host, port, bytes);
            co_return true;
        } catch (...) {
            failure = std::current_exception();
        }
        qCWarning(tcpPrintLog()).noquote()
            << QStringLiteral("Network ESC/POS raw print attempt %1 failed: ").arg(n) +
                   exceptionText(failure);
        if (n == kAttempts) break;
        co_await pause_(n * 350);
    }
    setErrorMassage(t.printErrorMessage);
    co_return false;
}
