#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>

#include "app/printing/hardware/printer_pause.h"
#include "platform/bluetooth_printer_manager.h"

// The program's one Bluetooth printer connection, over the platform manager.
// A registry singleton.
class UnifiedBluetoothEscpos {
public:
    explicit UnifiedBluetoothEscpos(std::shared_ptr<BluetoothPrinterManager> manager = {},
                                    PrinterPause pause = realPrinterPause());

    // Two attempts; false when neither reached the printer.
    QCoro::Task<bool> connect(QString address);
    // Throws when the manager could not write.
    QCoro::Task<> printBytes(QByteArray bytes);
    QCoro::Task<> disconnect();
    bool isConnected() const;
    const QString& connectedAddress() const { return address_; }

private:
    BluetoothPrinterManager& _mgr();

    std::shared_ptr<BluetoothPrinterManager> manager_;
    PrinterPause pause_;
    QString address_;
};
