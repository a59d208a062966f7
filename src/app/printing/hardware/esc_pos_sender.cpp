/*
 * Repeats a ticket for the wanted number of copies over the transport that fits the printer's
 * connection type. Bluetooth work, including explicit connects and disconnects, first takes
 * bluetoothLock_, whose waiting coroutines are queued and resumed in order; network and USB jobs
 * skip the lock. Each acquire() must be paired with one release(), or the tasks queued behind it
 * stay suspended.
 */
#include "app/printing/hardware/esc_pos_sender.h"

#include <QTimer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {
const QLoggingCategory& escPosLog() {
    return logFor(QStringLiteral("PrintServices"));
}
constexpr quint16 kDefaultPort = 9100;
}  // namespace

// Returning true means the caller goes on without suspending and now holds the lock; false sends
// it to await_suspend.
bool AsyncQueueLock::Awaiter::await_ready() {
    if (lock->busy_) return false;
    lock->busy_ = true;
    return true;
}

void AsyncQueueLock::Awaiter::await_suspend(std::coroutine_handle<> waiter) {
    lock->waiters_.push_back(waiter);
}

void AsyncQueueLock::release() {
    if (waiters_.empty()) {
        busy_ = false;
        return;
    }
    // The lock passes straight to the next waiter; it resumes from the event
    // loop, not inside the releasing task.
    const std::coroutine_handle<> next = waiters_.front();
    // busy_ stays true during the handover, so a task that asks before the queued resume runs
    // lines up behind instead of slipping in.
    waiters_.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}

EscPosSender::EscPosSender(std::shared_ptr<TcpPrinterTransport> tcp,
                           std::shared_ptr<RawQueueTransport> raw,
                           std::shared_ptr<BluetoothTransport> bluetooth)
    : tcp_(std::move(tcp)), raw_(std::move(raw)), bluetooth_(std::move(bluetooth)) {}

QCoro::Task<bool> EscPosSender::send(PrinterModel printer, QByteArray bytes) {
    const bool bluetooth = printer.connectionType == MyConnectionType::bluetooth;
    // Held over all copies, so another Bluetooth job cannot come between them.
    if (bluetooth) co_await bluetoothLock_.acquire();
    bool delivered = false;
    // With zero or fewer copies nothing is sent and the result is false.
    for (qint64 copy = 0; copy < printer.copies; ++copy) {
        // Each result is taken apart from the test: g++ 12 leaks the frame
        // of a task awaited inside a condition.
        bool sent = false;
        switch (printer.connectionType) {
            case MyConnectionType::bluetooth:
                sent = co_await bluetooth_->print(printer.keyPrinter, bytes);
                break;
            case MyConnectionType::network: {
                const qint64 port = printer.port.value_or(kDefaultPort);
                // Checked before the cast to quint16, which would wrap: 65537 would become port 1.
                if (port < 1 || port > 65535) {
                    qCWarning(escPosLog()).noquote()
                        << QStringLiteral(
                               "Network ESC/POS raw print attempt 1 failed: invalid port %1")
                               .arg(port);
                    setErrorMassage(t.printErrorMessage);
                    break;
                }
                sent = co_await tcp_->send(printer.keyPrinter, static_cast<quint16>(port), bytes);
                break;
            }
            case MyConnectionType::usb: sent = co_await raw_->send(printer, bytes); break;
        }
        // One success is enough: results of false, true, false give true.
        delivered = delivered || sent;
    }
    if (bluetooth) bluetoothLock_.release();
    co_return delivered;
}

QCoro::Task<bool> EscPosSender::connectBluetooth(QString address) {
    co_await bluetoothLock_.acquire();
    const bool connected = co_await bluetooth_->connect(address);
    bluetoothLock_.release();
    co_return connected;
}

QCoro::Task<> EscPosSender::disconnectBluetooth() {
    co_await bluetoothLock_.acquire();
    co_await bluetooth_->disconnect();
    bluetoothLock_.release();
}
