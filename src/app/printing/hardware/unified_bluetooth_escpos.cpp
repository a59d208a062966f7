/*
 * Wraps the Bluetooth printer manager in a connection that remembers its address, and runs device
 * scans that report through a BluetoothPrinterScan. Connecting retries once and returns false on
 * failure, while printBytes lets write errors reach the caller, who decides about retries. Scans
 * share one static slot: a new scan stops the old one, stores its session and starts the scanner,
 * whose signals are passed on until the scan is closed. stopScan empties the slot and disposes of
 * the scanner.
 */
#include "app/printing/hardware/unified_bluetooth_escpos.h"

#include <QTimer>

#include "app/printing/hardware/printer_discovery_filter.h"
#include "app/service_registry.h"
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
    // Created on first use. isConnected() reads manager_ directly, so a mere status query does not
    // create one.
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
    // The manager is used for one printer at a time, so the link to the previous address is closed
    // before the new one is opened.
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
        // Clears whatever the failed attempt left behind before the next try. It stands after the
        // handler because co_await is not allowed inside one.
        co_await disconnect();
        // Only between the two attempts; after the second the caller gets its answer without a
        // wait.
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
    // Cleared even when the disconnect threw, so connect() will not take the old link for a usable
    // one.
    address_.clear();
}

namespace {
// The scanner of the running scan and its connections to the scan object.
struct _BtScanSession {
    std::unique_ptr<BluetoothDeviceScanner> manager;
    QList<QMetaObject::Connection> subscription;
};
// One slot for the whole program, so at most one session is stored at a time.
std::unique_ptr<_BtScanSession>& scanSlot() {
    static std::unique_ptr<_BtScanSession> slot;
    return slot;
}

QCoro::Task<> runScan(std::shared_ptr<BluetoothPrinterScan> scan) {
    co_await UnifiedBluetoothEscpos::stopScan();
    // The caller may have cancelled before this task ran or while the earlier scan was stopping;
    // then no scanner is created.
    if (scan->isClosed()) co_return;
    std::shared_ptr<BluetoothScannerSource> source;
    try {
        source = find<BluetoothScannerSource>();
    } catch (...) {
    }
    auto session = std::make_unique<_BtScanSession>();
    session->manager =
        source ? source->create() : QtBluetoothScannerSource().create();
    BluetoothDeviceScanner* manager = session->manager.get();
    // The handlers hold the scan weakly: they do not keep it alive, and once its last owner lets
    // go, their signals have no receiver and are skipped.
    std::weak_ptr<BluetoothPrinterScan> weak = scan;
    session->subscription.append(QObject::connect(
        manager, &BluetoothDeviceScanner::devicesFound, manager,
        [weak](const QList<ScannedBluetoothDevice>& devices) {
            auto s = weak.lock();
            if (s && !s->isClosed())
                emit s->devices(UnifiedBluetoothEscpos::_mapDiscoveredDevices(devices));
        }));
    session->subscription.append(QObject::connect(
        manager, &BluetoothDeviceScanner::failed, manager, [weak](const QString& error) {
            qCWarning(btLog()).noquote() << QStringLiteral("Unified BT scan error: ") + error;
            auto s = weak.lock();
            if (s && !s->isClosed()) {
                // The empty list comes before the error, so a list view is cleared first. The scan
                // is not closed here, so a later finish can still emit `ended`; settle() then does
                // nothing.
                emit s->devices({});
                emit s->failed(error);
                s->settle();
            }
        }));
    session->subscription.append(
        QObject::connect(manager, &BluetoothDeviceScanner::finished, manager, [weak] {
            auto s = weak.lock();
            if (s && !s->isClosed()) {
                // Closed before `ended` goes out, so a slot that calls cancel() finds the scan
                // closed and does not start a second stop.
                s->close();
                emit s->ended();
                s->settle();
            }
            detach(UnifiedBluetoothEscpos::stopScan(),
                   QStringLiteral("UnifiedBluetoothEscpos.stopScan"));
        }));
    // Stored before start(), because a scanner that finishes inside start() calls stopScan(),
    // which must find the session in the slot. The raw pointer stays usable since the slot now
    // owns the scanner.
    scanSlot() = std::move(session);
    manager->start(UnifiedBluetoothEscpos::_scanTypesForPlatform());
}
}  // namespace

QList<BluetoothScanKind> UnifiedBluetoothEscpos::_scanTypesForPlatform() {
    return {BluetoothScanKind::classic, BluetoothScanKind::lowEnergy};
}

QList<UnifiedBluetoothPrinter> UnifiedBluetoothEscpos::_mapDiscoveredDevices(
    const QList<ScannedBluetoothDevice>& devices) {
    QList<UnifiedBluetoothPrinter> out;
    for (const ScannedBluetoothDevice& d : devices)
        if (d.kind != ScannedBluetoothDevice::other) out.append({d.name, d.address});
    return out;
}

std::shared_ptr<BluetoothPrinterScan> UnifiedBluetoothEscpos::scanPrinters() {
    auto scan = std::make_shared<BluetoothPrinterScan>();
    // From the event loop: a platform without an adapter fails inside start,
    // and the caller must have connected to the scan by then.
    QTimer::singleShot(0, [scan] {
        detach(runScan(scan), QStringLiteral("UnifiedBluetoothEscpos.scanPrinters"));
    });
    return scan;
}

QCoro::Task<> UnifiedBluetoothEscpos::stopScan() {
    // Taken out of the slot before the first suspension, so an overlapping call finds it empty and
    // returns instead of stopping the same scanner twice.
    std::unique_ptr<_BtScanSession> session = std::move(scanSlot());
    if (!session) co_return;
    try {
        co_await session->manager->stop();
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        // This message only says that the scan had already ended, so it is not logged; cleanup
        // goes on after any error.
        if (!text.contains(QStringLiteral("No active stream to cancel")))
            qCWarning(btLog()).noquote() << QStringLiteral("Unified BT scan subscription cancel: ") + text;
    }
    for (const QMetaObject::Connection& c : session->subscription) QObject::disconnect(c);
    // The scanner may be the sender of the signal that got us here.
    session->manager.release()->deleteLater();
}
