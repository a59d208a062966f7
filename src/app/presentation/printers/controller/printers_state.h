/*
 * Keeps the saved printers and the wizard's editor as one value that is replaced, not edited in
 * place. A change is described by a Changes value, and copyWith returns a copy with only the given
 * fields replaced. PrintersCubit keeps the current state and signals after each replacement.
 */
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/printer_model.h"

// The saved printers and the editor of the add/edit wizard, in one value.
struct PrintersState {
    QList<PrinterModel> printers{};
    // None while adding.
    std::optional<QString> editingPrinterId{};
    // Has to be the same text as PrintersCubit::kMainPrinters.
    QString printerSpecify = QStringLiteral("MainPrinters");
    // Not used for a network printer, whose name comes from the cubit's text field.
    QString printerDeviceName{};
    QString usbPrinterName{};
    std::optional<QString> usbVendorId{};
    std::optional<QString> usbProductId{};
    QString bluetoothPrinterUrl{};
    MyConnectionType selectedPrinterType = MyConnectionType::usb;
    PrintSize printSize = PrintSize::mm80;
    // May be empty while editing, but validateEditor refuses to save it that way.
    QList<PrinterItemModel> printerItems{};
    // Every increase asks the discovery step for a new scan.
    qint64 scanRequestId = 0;
    qint64 copies = 1;

    // An empty optional means "leave as it is", so it cannot also mean "set to none". The two
    // clear flags exist for the optional fields that need that.
    struct Changes {
        std::optional<QList<PrinterModel>> printers{};
        std::optional<QString> editingPrinterId{};
        std::optional<QString> printerSpecify{};
        std::optional<QString> printerDeviceName{};
        std::optional<QString> usbPrinterName{};
        std::optional<QString> usbVendorId{};
        std::optional<QString> usbProductId{};
        std::optional<QString> bluetoothPrinterUrl{};
        std::optional<MyConnectionType> selectedPrinterType{};
        std::optional<PrintSize> printSize{};
        std::optional<QList<PrinterItemModel>> printerItems{};
        std::optional<qint64> scanRequestId{};
        std::optional<qint64> copies{};
        // Win over a given id.
        bool clearEditingId = false;
        bool clearUsbIds = false;
    };
    PrintersState copyWith(const Changes& c) const {
        PrintersState s = *this;
        if (c.printers) s.printers = *c.printers;
        if (c.editingPrinterId) s.editingPrinterId = c.editingPrinterId;
        if (c.clearEditingId) s.editingPrinterId.reset();
        if (c.printerSpecify) s.printerSpecify = *c.printerSpecify;
        if (c.printerDeviceName) s.printerDeviceName = *c.printerDeviceName;
        if (c.usbPrinterName) s.usbPrinterName = *c.usbPrinterName;
        if (c.usbVendorId) s.usbVendorId = c.usbVendorId;
        if (c.usbProductId) s.usbProductId = c.usbProductId;
        // Runs after the ids are assigned, which is what makes the flag win when both are given.
        if (c.clearUsbIds) s.usbVendorId.reset(), s.usbProductId.reset();
        if (c.bluetoothPrinterUrl) s.bluetoothPrinterUrl = *c.bluetoothPrinterUrl;
        if (c.selectedPrinterType) s.selectedPrinterType = *c.selectedPrinterType;
        if (c.printSize) s.printSize = *c.printSize;
        if (c.printerItems) s.printerItems = *c.printerItems;
        if (c.scanRequestId) s.scanRequestId = *c.scanRequestId;
        if (c.copies) s.copies = *c.copies;
        return s;
    }
};
