#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <memory>

#include "app/models/printer_model.h"
#include "platform/raw_print_queue.h"

// A USB printer as the print queue knows it.
struct UsbPrinterDescriptor {
    QString name;
    QString address;
    QString vendorId;
    QString productId;
    MyConnectionType connectionType = MyConnectionType::usb;
};

// ESC/POS as raw jobs on the printer's system queue, each ticket after its
// own cash-drawer pulse.
class RawQueueTransport {
public:
    explicit RawQueueTransport(std::shared_ptr<RawPrintQueue> queue);

    // True when both jobs were handed over. Failures are logged and end in the
    // "Print failed" toast; nothing is thrown.
    QCoro::Task<bool> send(PrinterModel printer, QByteArray bytes);

    static UsbPrinterDescriptor _thermalUsbPrinter(const PrinterModel& printer);

private:
    QCoro::Task<> _usbSendEscPosBytes(UsbPrinterDescriptor printer, QByteArray bytes);

    std::shared_ptr<RawPrintQueue> queue_;
};
