#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>

#include "app/printing/hardware/unified_bluetooth_escpos.h"

// ESC/POS over the program's one Bluetooth connection, which stays open
// between jobs to the same printer. Holds the print service's remembered
// printer address. Not for concurrent use: EscPosSender lets one job at a time
// through.
class BluetoothTransport {
public:
    explicit BluetoothTransport(std::shared_ptr<UnifiedBluetoothEscpos> bluetooth);

    // Connects (or keeps the connection) and sends the ticket, with two more
    // tries over a new connection. True when the ticket went out; failures
    // end in a toast, nothing is thrown.
    QCoro::Task<bool> print(QString address, QByteArray bytes);
    QCoro::Task<bool> connect(QString address);
    QCoro::Task<> disconnect();
    const QString& address() const { return address_; }

private:
    QCoro::Task<bool> _connectBluetooth(QString address);
    QCoro::Task<> _disconnectBluetooth();

    std::shared_ptr<UnifiedBluetoothEscpos> bluetooth_;
    QString address_;
};
