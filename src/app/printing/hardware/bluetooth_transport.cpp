/*
 * Keeps one Bluetooth link open between print jobs and rebuilds it when a job needs another
 * printer or a send fails. print() goes through _connectBluetooth, which reuses the link if it
 * already serves the wanted address, then sends the whole ticket up to three times, reconnecting
 * between tries. address_ is set only after a successful connect and cleared on failure or
 * disconnect, so an empty address_ means there is nothing here to close.
 */
#include "app/printing/hardware/bluetooth_transport.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {
const QLoggingCategory& printLog() {
    return logFor(QStringLiteral("PrintServices"));
}
}  // namespace

BluetoothTransport::BluetoothTransport(std::shared_ptr<UnifiedBluetoothEscpos> bluetooth)
    : bluetooth_(std::move(bluetooth)) {}

QCoro::Task<bool> BluetoothTransport::connect(QString address) {
    return _connectBluetooth(std::move(address));
}

QCoro::Task<> BluetoothTransport::disconnect() {
    return _disconnectBluetooth();
}

QCoro::Task<bool> BluetoothTransport::_connectBluetooth(QString address) {
    // The connection is held under the trimmed address; comparing the raw key
    // would drop and rebuild it for every job to a key stored with blanks.
    address = address.trimmed();
    // Both checks are needed: the address may still match after the link has dropped, and a live
    // link may belong to another printer.
    if (bluetooth_->connectedAddress() == address && bluetooth_->isConnected()) co_return true;
    if (!address_.isEmpty()) co_await _disconnectBluetooth();
    // The result is taken apart from the test: g++ 12 leaks the frame of a
    // task awaited inside a condition.
    const bool connected = co_await bluetooth_->connect(address);
    if (!connected) {
        address_.clear();
        co_return false;
    }
    address_ = address;
    co_return true;
}

QCoro::Task<> BluetoothTransport::_disconnectBluetooth() {
    // After a failed reconnect address_ is already empty, so the closing calls in print() end here
    // without touching the connection.
    if (address_.isEmpty()) co_return;
    std::exception_ptr failure;
    try {
        co_await bluetooth_->disconnect();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed disconnect is only logged, and the address is forgotten all the same, so the next
    // job starts with a new connection.
    if (failure)
        qCWarning(printLog()).noquote()
            << QStringLiteral("Error disconnecting Bluetooth: ") + exceptionText(failure);
    address_.clear();
}

QCoro::Task<bool> BluetoothTransport::print(QString address, QByteArray bytes) {
    std::exception_ptr failure;
    try {
        const bool connected = co_await _connectBluetooth(address);
        if (!connected) {
            setWarningMassage(t.printerNotConnected);
            co_return false;
        }
        for (int n = 1; n <= 3; ++n) {
            std::exception_ptr attemptFailure;
            try {
                co_await bluetooth_->printBytes(bytes);
                co_return true;
            } catch (...) {
                // C++ does not allow co_await in a catch handler, so the exception is stored and
                // the reconnect happens after it.
                attemptFailure = std::current_exception();
            }
            qCWarning(printLog()).noquote()
                << QStringLiteral("Bluetooth raw print attempt %1/3 failed: ").arg(n) +
                       exceptionText(attemptFailure);
            // After the third failure no reconnect is made, since no send would follow: three
            // sends, at most two reconnects.
            if (n == 3) break;
            co_await _disconnectBluetooth();
            const bool reconnected = co_await _connectBluetooth(address);
            if (!reconnected) break;
        }
        co_await _disconnectBluetooth();
        setErrorMassage(t.printErrorMessage);
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(printLog()).noquote()
        << QStringLiteral("Bluetooth ESC/POS raw print error: ") + exceptionText(failure);
    co_await _disconnectBluetooth();
    setErrorMassage(t.printErrorMessage);
    co_return false;
}
