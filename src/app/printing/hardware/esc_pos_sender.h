#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <coroutine>
#include <deque>
#include <memory>

#include "app/models/printer_model.h"
#include "app/printing/hardware/bluetooth_transport.h"
#include "app/printing/hardware/raw_queue_transport.h"
#include "app/printing/hardware/tcp_printer_transport.h"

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
// connection. Bluetooth jobs run one after another in call order, TCP and
// print-queue jobs side by side.
class EscPosSender {
public:
    EscPosSender(std::shared_ptr<TcpPrinterTransport> tcp, std::shared_ptr<RawQueueTransport> raw,
                 std::shared_ptr<BluetoothTransport> bluetooth);
    virtual ~EscPosSender() = default;

    // True when at least one copy reached the printer. Never throws:
    // transport failures end in toasts. Virtual so that the print service's
    // tests can watch the jobs it hands over.
    virtual QCoro::Task<bool> send(PrinterModel printer, QByteArray bytes);

    virtual QCoro::Task<bool> connectBluetooth(QString address);
    virtual QCoro::Task<> disconnectBluetooth();
    // The printer the Bluetooth connection was last opened to; empty when
    // none is remembered.
    virtual QString bluetoothAddress() const { return bluetooth_->address(); }

private:
    std::shared_ptr<TcpPrinterTransport> tcp_;
    std::shared_ptr<RawQueueTransport> raw_;
    std::shared_ptr<BluetoothTransport> bluetooth_;
    // Two Bluetooth printers cannot share the one connection: their jobs
    // would disconnect each other mid-ticket.
    AsyncQueueLock bluetoothLock_;
};
