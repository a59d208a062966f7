#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>

#include "app/printing/hardware/printer_pause.h"
#include "platform/bluetooth_device_scanner.h"
#include "platform/bluetooth_printer_manager.h"

class BluetoothPrinterScan;
struct UnifiedBluetoothPrinter;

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

    // Starts a scan of classic and LE devices, after ending any earlier one:
    // there is one scan for the whole program. Scanners come from the
    // registry's BluetoothScannerSource.
    static std::shared_ptr<BluetoothPrinterScan> scanPrinters();
    static QCoro::Task<> stopScan();
    static QList<BluetoothScanKind> _scanTypesForPlatform();
    static QList<UnifiedBluetoothPrinter> _mapDiscoveredDevices(
        const QList<ScannedBluetoothDevice>& devices);
    const QString& connectedAddress() const { return address_; }

private:
    BluetoothPrinterManager& _mgr();

    std::shared_ptr<BluetoothPrinterManager> manager_;
    PrinterPause pause_;
    QString address_;
};
