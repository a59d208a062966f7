#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSet>
#include <QString>
#include <memory>

// One Bluetooth printer connection at a time: classic printers over an RFCOMM
// serial-port socket, LE printers (known from the last scan) over their first
// writable characteristic.
class BluetoothPrinterManager {
public:
    virtual ~BluetoothPrinterManager() = default;
    // Throws std::runtime_error when the printer cannot be reached.
    virtual QCoro::Task<> connect(QString address) = 0;
    // Throws std::runtime_error when the bytes could not all be written.
    virtual QCoro::Task<> write(QByteArray bytes) = 0;
    virtual QCoro::Task<> disconnect() = 0;
    virtual bool isConnected() const = 0;
};

// Qt Bluetooth. Without an adapter every connect fails at once.
class QtBluetoothPrinterManager : public BluetoothPrinterManager {
public:
    QtBluetoothPrinterManager();
    ~QtBluetoothPrinterManager() override;

    // Addresses the scan found as LE devices.
    void setLowEnergyAddresses(QSet<QString> addresses);

    QCoro::Task<> connect(QString address) override;
    QCoro::Task<> write(QByteArray bytes) override;
    QCoro::Task<> disconnect() override;
    bool isConnected() const override;

private:
    struct State;
    std::unique_ptr<State> d_;
};
