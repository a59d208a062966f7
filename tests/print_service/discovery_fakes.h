#pragma once

#include <QMap>
#include <QPointer>
#include <stdexcept>

#include "platform/bluetooth_device_scanner.h"
#include "platform/raw_print_queue.h"

namespace test {

class ScriptedSystemPrinters : public SystemPrinters {
public:
    bool listable = true;
    bool throws = false;
    QList<SystemPrinterInfo> printers;
    bool canList() const override { return listable; }
    QList<SystemPrinterInfo> list() const override {
        if (throws) throw std::runtime_error("spooler stopped");
        return printers;
    }
};

class FakeScannerSource;

// A scan the test drives by emitting the scanner's signals.
class FakeScanner : public BluetoothDeviceScanner {
public:
    explicit FakeScanner(FakeScannerSource* source, int index) : source_(source), index_(index) {}
    QList<BluetoothScanKind> kinds;
    int stops = 0;
    void start(QList<BluetoothScanKind> k) override;
    QCoro::Task<> stop() override;

private:
    FakeScannerSource* source_;
    int index_;
};

class FakeScannerSource : public BluetoothScannerSource {
public:
    // Scanners made, in order; deleted ones read as null.
    QList<QPointer<FakeScanner>> made;
    // Stops per scanner index; kept after the scanner is gone.
    QMap<int, int> stopsOfMade;
    QString stopError;
    // Called when a scanner starts.
    std::function<void(FakeScanner*)> onStart;

    std::unique_ptr<BluetoothDeviceScanner> create() override {
        auto scanner = std::make_unique<FakeScanner>(this, int(made.size()));
        made.append(scanner.get());
        return scanner;
    }
};

inline void FakeScanner::start(QList<BluetoothScanKind> k) {
    kinds = std::move(k);
    if (source_->onStart) source_->onStart(this);
}

inline QCoro::Task<> FakeScanner::stop() {
    ++stops;
    source_->stopsOfMade[index_] += 1;
    if (!source_->stopError.isEmpty()) throw std::runtime_error(source_->stopError.toStdString());
    co_return;
}

}  // namespace test
