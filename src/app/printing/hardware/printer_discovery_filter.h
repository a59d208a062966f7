#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "platform/bluetooth_device_scanner.h"
#include "platform/raw_print_queue.h"

// One printer discovery found.
struct DiscoveredPrinterRow {
    QString name;
    QString id;
    std::optional<QString> location;
    bool operator==(const DiscoveredPrinterRow&) const = default;
};

struct UnifiedBluetoothPrinter {
    QString name;
    QString address;
    bool operator==(const UnifiedBluetoothPrinter&) const = default;
};

// Installed printers that look like local USB printers, sorted by name; an
// empty list when the system cannot list them or listing fails. Without a
// source, the registry's.
QCoro::Task<QList<DiscoveredPrinterRow>> scanWindowsUsbPrinters(
    std::shared_ptr<SystemPrinters> source = nullptr);
// The same, for the label printer's settings dialog.
QCoro::Task<QList<DiscoveredPrinterRow>> scanConnectedUsbPrinters(
    std::shared_ptr<SystemPrinters> source = nullptr);

bool isLikelyUsbSystemPrinter(const SystemPrinterInfo& printer);
bool isVirtualSystemPrinterName(const QString& name);
bool isNetworkPortHint(const std::optional<QString>& text);
DiscoveredPrinterRow bluetoothPrinterToRow(const QString& address, const QString& name);

// One running Bluetooth printer scan. Each `devices` is the whole list found
// so far; a failure gives an empty list and `failed`; `ended` comes once.
// `settled` follows either, for whoever waits on both.
class BluetoothPrinterScan : public QObject {
    Q_OBJECT
public:
    bool isClosed() const { return closed_; }
    // Stops the scan without waiting for it.
    void cancel();
    // Used by the scan itself.
    void close();
    // Emits `settled` the first time only: a waiter resumes from a queued
    // call, and a second one would reach a finished coroutine.
    void settle();

signals:
    void devices(QList<UnifiedBluetoothPrinter> printers);
    void failed(QString error);
    void ended();
    void settled();

private:
    bool closed_ = false;
    bool settled_ = false;
};
