#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

enum class BluetoothScanKind { classic, lowEnergy };

// One device a scan found, as the platform reports it.
struct ScannedBluetoothDevice {
    enum Kind { classic, lowEnergy, other };
    QString name;
    QString address;
    Kind kind = classic;
    bool operator==(const ScannedBluetoothDevice&) const = default;
};

// One scan for Bluetooth devices. Each report is the whole list found so
// far; a failure is followed by the end.
class BluetoothDeviceScanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(QList<BluetoothScanKind> kinds) = 0;
    // Stops the classic and the LE scan; throws when the platform refuses.
    virtual QCoro::Task<> stop() = 0;

signals:
    void devicesFound(QList<ScannedBluetoothDevice> devices);
    void failed(QString error);
    void finished();
};

// Makes a scanner for each scan.
class BluetoothScannerSource {
public:
    virtual ~BluetoothScannerSource() = default;
    virtual std::unique_ptr<BluetoothDeviceScanner> create() = 0;
};

// Qt Bluetooth's discovery agent. Without an adapter the agent fails at
// once, and the scan ends with an empty list.
class QtBluetoothScannerSource : public BluetoothScannerSource {
public:
    std::unique_ptr<BluetoothDeviceScanner> create() override;
};
