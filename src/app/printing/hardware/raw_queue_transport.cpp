/*
 * Hands a ticket to the system's print queue in two raw jobs, first the drawer pulse and then the
 * ticket itself. send() builds a descriptor from the printer model, passes both jobs through
 * _usbSendEscPosBytes and turns any exception into a log line, a toast and false.
 */
#include "app/printing/hardware/raw_queue_transport.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/printing/escpos/esc_pos_bytes.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {
constexpr qsizetype kLongDataBytes = 8192;
}  // namespace

RawQueueTransport::RawQueueTransport(std::shared_ptr<RawPrintQueue> queue)
    : queue_(std::move(queue)) {}

UsbPrinterDescriptor RawQueueTransport::_thermalUsbPrinter(const PrinterModel& printer) {
    // The queue key fills name, address and vendor id alike; sending uses only the name.
    return {printer.keyPrinter, printer.keyPrinter, printer.keyPrinter,
            printer.usbProductId.value_or(QStringLiteral("N/A")), MyConnectionType::usb};
}

QCoro::Task<> RawQueueTransport::_usbSendEscPosBytes(UsbPrinterDescriptor printer,
                                                     QByteArray bytes) {
    // An empty ticket queues no job at all, not even the pulse, and send() still returns true.
    if (bytes.isEmpty()) co_return;
    // The flag is set only above the limit: 8192 bytes give false, 8193 give true.
    co_await queue_->sendRaw(printer.name, bytes, bytes.size() > kLongDataBytes);
}

QCoro::Task<bool> RawQueueTransport::send(PrinterModel printer, QByteArray bytes) {
    std::exception_ptr failure;
    try {
        const UsbPrinterDescriptor descriptor = _thermalUsbPrinter(printer);
        // Awaited first, so the pulse is handed over before the ticket; if it throws, the ticket
        // is not sent.
        if (!bytes.isEmpty()) co_await _usbSendEscPosBytes(descriptor, escpos::_drawerKickBytes());
        co_await _usbSendEscPosBytes(descriptor, bytes);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(logFor(QStringLiteral("PrintServices"))).noquote()
        << QStringLiteral("USB ESC/POS raw print error: ") + exceptionText(failure);
    setErrorMassage(t.printErrorMessage);
    co_return false;
}
