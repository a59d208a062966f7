#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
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

// The serial-port (RFCOMM) socket a classic printer is reached through.
class BluetoothSerialLink : public QObject {
    Q_OBJECT
public:
    enum class State { connecting, connected, unconnected };

    virtual void connectTo(const QString& address) = 0;
    virtual State state() const = 0;
    virtual QString errorString() const = 0;
    virtual qint64 write(const QByteArray& bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual void abort() = 0;

signals:
    void stateChanged();
    void bytesWritten(qint64 bytes);
};

// Where the manager's adapter check and classic sockets come from; empty
// members take Qt Bluetooth's.
struct BluetoothLinks {
    std::function<bool()> adapterPresent;
    std::function<std::unique_ptr<BluetoothSerialLink>()> openSerial;
};

// Qt Bluetooth. Without an adapter every connect fails at once.
class QtBluetoothPrinterManager : public BluetoothPrinterManager {
public:
    explicit QtBluetoothPrinterManager(BluetoothLinks links = {});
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
