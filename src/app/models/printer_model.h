#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/core/enums/enums.h"
#include "helper/json.h"

// What a printer serves: a ticket kind ("0" cashier, "1" kitchen), a
// category or a product, by id.
class PrinterItemModel {
public:
    QString id{};
    QString name{};

    static PrinterItemModel fromJson(const Json& map);
    Json toJson() const;

    bool operator==(const PrinterItemModel&) const = default;
};

class PrinterModel {
public:
    // Queue name for usb, host for network, device address for bluetooth.
    QString keyPrinter{};
    std::optional<QString> usbVendorId{};
    std::optional<QString> usbProductId{};
    QString id{};
    QString name{};
    // "MainPrinters", "CategoryPrinters" or "ProductsPrinters".
    QString specify{};
    QString deviceName{};
    PrintSize printSize = PrintSize::mm80;
    MyConnectionType connectionType = MyConnectionType::usb;
    qint64 copies = 1;
    std::optional<qint64> port{};
    QList<PrinterItemModel> items{};

    static PrinterModel fromJson(const Json& map);
    Json toJson() const;

    struct Changes {
        std::optional<qint64> copies{};
        std::optional<QString> id{};
    };
    PrinterModel copyWith(const Changes& c) const;

    bool operator==(const PrinterModel&) const = default;
};
