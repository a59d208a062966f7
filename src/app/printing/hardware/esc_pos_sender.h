#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <coroutine>
#include <deque>
#include <memory>

#include "app/models/printer_model.h"
#include "app/printing/hardware/raw_queue_transport.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/hardware/unified_bluetooth_escpos.h"

// Lets tasks through one at a time, in the order they asked.
class AsyncQueueLock {
public:
    struct Awaiter {
        AsyncQueueLock* lock;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() {}
    };
    Awaiter acquire() { return Awaiter{this}; }
    void release();

private:
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

// Sends a finished ticket to one printer, `copies` times, over its
// connection. Holds the print service's Bluetooth address.
class EscPosSender {
public:
    EscPosSender(std::shared_ptr<TcpPrinterTransport> tcp, std::shared_ptr<RawQueueTransport> raw,
                 std::shared_ptr<UnifiedBluetoothEscpos> bluetooth);

    // Never throws: transport failures end in toasts.
    QCoro::Task<> send(PrinterModel printer, QByteArray bytes);

    QCoro::Task<bool> connectBluetooth(QString address);
    QCoro::Task<> disconnectBluetooth();
    const QString& bluetoothAddress() const { return bluetoothAddress_; }

private:
    QCoro::Task<bool> _connectBluetooth(QString address);
    QCoro::Task<> _disconnectBluetooth();
    QCoro::Task<> _bluetoothPrintEscPosRaw(QString address, QByteArray bytes);

    std::shared_ptr<TcpPrinterTransport> tcp_;
    std::shared_ptr<RawQueueTransport> raw_;
    std::shared_ptr<UnifiedBluetoothEscpos> bluetooth_;
    QString bluetoothAddress_;
    // Two Bluetooth printers cannot share the one connection: their jobs
    // would disconnect each other mid-ticket.
    AsyncQueueLock bluetoothLock_;
};
