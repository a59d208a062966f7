/*
 * Runs one Bluetooth scan and reports it through signals, with Qt's discovery agent or, without
 * TOVAN_QT_BLUETOOTH, with a scanner that only fails. The agent's signals lead to two methods:
 * report sends the whole list again, and end sends finished once. A scanner serves a single scan,
 * because its ended_ flag is never reset.
 */
#include "platform/bluetooth_device_scanner.h"

#ifdef TOVAN_QT_BLUETOOTH

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>

namespace {

class QtBluetoothDeviceScanner : public BluetoothDeviceScanner {
public:
    QtBluetoothDeviceScanner() {
        connect(&agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                [this] { report(); });
        connect(&agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                [this] { report(); });
        connect(&agent_, &QBluetoothDeviceDiscoveryAgent::finished, this, [this] { end(); });
        connect(&agent_, &QBluetoothDeviceDiscoveryAgent::canceled, this, [this] { end(); });
        // An error is announced before the end, and one that comes after the end is dropped, so
        // finished stays the last word on failures.
        connect(&agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this] {
            if (ended_) return;
            emit failed(agent_.errorString());
            end();
        });
    }

    void start(QList<BluetoothScanKind> kinds) override {
        QBluetoothDeviceDiscoveryAgent::DiscoveryMethods methods;
        if (kinds.contains(BluetoothScanKind::classic))
            methods |= QBluetoothDeviceDiscoveryAgent::ClassicMethod;
        if (kinds.contains(BluetoothScanKind::lowEnergy))
            methods |= QBluetoothDeviceDiscoveryAgent::LowEnergyMethod;
        agent_.start(methods);
    }

    // Does not wait for the scan to end: that is told later by the agent's canceled signal, which
    // leads to finished.
    QCoro::Task<> stop() override {
        if (agent_.isActive()) agent_.stop();
        co_return;
    }

private:
    void report() {
        QList<ScannedBluetoothDevice> out;
        for (const QBluetoothDeviceInfo& info : agent_.discoveredDevices()) {
            const auto types = info.coreConfigurations();
            ScannedBluetoothDevice::Kind kind = ScannedBluetoothDevice::other;
            // Classic is tested first, so a device that reports both configurations is listed as
            // classic. One that reports neither stays other.
            if (types & QBluetoothDeviceInfo::BaseRateCoreConfiguration)
                kind = ScannedBluetoothDevice::classic;
            else if (types & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)
                kind = ScannedBluetoothDevice::lowEnergy;
            out.append({info.name(), info.address().toString(), kind});
        }
        emit devicesFound(out);
    }
    void end() {
        if (ended_) return;
        ended_ = true;
        emit finished();
    }

    QBluetoothDeviceDiscoveryAgent agent_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<BluetoothDeviceScanner> QtBluetoothScannerSource::create() {
    return std::make_unique<QtBluetoothDeviceScanner>();
}

#else

#include <QTimer>

namespace {

// Built with a Qt that has no Bluetooth module: each scan fails as on a
// machine without an adapter, and ends with nothing found.
class NoBluetoothScanner : public BluetoothDeviceScanner {
public:
    void start(QList<BluetoothScanKind>) override {
        // Posted to the event loop so that start returns before the signals fire; with this as
        // context, nothing fires once the scanner is destroyed.
        QTimer::singleShot(0, this, [this] {
            emit failed(QStringLiteral("no Bluetooth adapter"));
            emit finished();
        });
    }
    QCoro::Task<> stop() override { co_return; }
};

}  // namespace

std::unique_ptr<BluetoothDeviceScanner> QtBluetoothScannerSource::create() {
    return std::make_unique<NoBluetoothScanner>();
}

#endif
