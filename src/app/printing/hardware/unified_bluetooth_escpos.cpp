#include "app/printing/hardware/unified_bluetooth_escpos.h"

#include "helper/async.h"
#include "helper/logging.h"

namespace {
const QLoggingCategory& btLog() {
    return logFor(QStringLiteral("UnifiedBluetoothEscpos"));
}
}  // namespace

UnifiedBluetoothEscpos::UnifiedBluetoothEscpos(std::shared_ptr<BluetoothPrinterManager> manager,
                                               PrinterPause pause)
    : manager_(std::move(manager)), pause_(std::move(pause)) {}

BluetoothPrinterManager& UnifiedBluetoothEscpos::_mgr() {
    if (!manager_) manager_ = std::make_shared<QtBluetoothPrinterManager>();
    return *manager_;
}

bool UnifiedBluetoothEscpos::isConnected() const {
    return manager_ && manager_->isConnected() && !address_.isEmpty();
}

QCoro::Task<bool> UnifiedBluetoothEscpos::connect(QString address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) co_return false;
    if (trimmed == address_ && _mgr().isConnected()) co_return true;
    if (!address_.isEmpty()) co_await disconnect();
    for (int n = 1; n <= 2; ++n) {
        std::exception_ptr failure;
        try {
            co_await _mgr().connect(trimmed);
            address_ = trimmed;
            co_return true;
        } catch (...) {
            failure = std::current_exception();
        }
        qCWarning(btLog()).noquote()
            << QStringLiteral("Unified BT connect failed (attempt %1): ").arg(n) +
                   exceptionText(failure);
        co_await disconnect();
        if (n == 1) co_await pause_(500);
    }
    address_.clear();
    co_return false;
}

QCoro::Task<> UnifiedBluetoothEscpos::printBytes(QByteArray bytes) {
    if (bytes.isEmpty()) co_return;
    co_await _mgr().write(bytes);
}

QCoro::Task<> UnifiedBluetoothEscpos::disconnect() {
    std::exception_ptr failure;
    try {
        co_await _mgr().disconnect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qCWarning(btLog()).noquote()
            << QStringLiteral("Unified BT disconnect error: ") + exceptionText(failure);
    address_.clear();
}
