/*
 * Reads and writes printer settings, including the list of items each printer serves, and makes
 * copies with another id or copy count. Reading mixes defaults for some fields with errors for a
 * badly shaped item list. A printer stored without items serves itself, and toJson() then writes
 * that filled-in item out.
 */
#include "app/models/printer_model.h"

#include "app/models/copy_with.h"
#include "app/models/json_fields.h"
#include "helper/model_error.h"
#include "helper/parse.h"

PrinterItemModel PrinterItemModel::fromJson(const Json& map) {
    return {Field::text(map, "id"), Field::textOr(map, "name", {})};
}

Json PrinterItemModel::toJson() const {
    return Json{{"id", id}, {"name", name}};
}

// An unknown connection type falls back to usb, so even "Network" with a capital reads as usb.
PrinterModel PrinterModel::fromJson(const Json& map) {
    PrinterModel p;
    p.id = Field::text(map, "id");
    p.name = Field::text(map, "name");
    p.specify = Field::text(map, "specify");
    p.deviceName = Field::text(map, "deviceName");
    p.keyPrinter = Field::text(map, "keyPrinter");
    p.usbVendorId = Field::optText(map, "usbVendorId");
    p.usbProductId = Field::optText(map, "usbProductId");
    p.printSize = PrintSize::fromString(Field::textOr(map, "printSize", QStringLiteral("80mm")));
    // Exact comparison, unlike the paper size.
    const QString connection = Field::textOr(map, "connectionType", QStringLiteral("usb"));
    p.connectionType = connection == QLatin1String("bluetooth") ? MyConnectionType::bluetooth
                       : connection == QLatin1String("network") ? MyConnectionType::network
                                                                : MyConnectionType::usb;
    p.copies = Field::numberOr(map, "copies", 1).toInt();
    // Without a number the port stays empty; there is no default port.
    if (auto port = Field::optNumber(map, "port")) p.port = port->toInt();
    const Json& items = Parse::member(map, "items");
    // The printer's own id and name become its single item, so both must be read before this step.
    // An empty array is different: it stays an empty list.
    if (items.is_null()) {
        p.items = {PrinterItemModel{p.id, p.name}};
    } else {
        // One wrong entry fails the whole read; bad items are not skipped.
        if (!items.is_array()) throw ModelTypeError("\"items\": expected a list");
        for (const Json& item : items) {
            if (!item.is_object()) throw ModelTypeError("\"items\": expected maps");
            p.items.append(PrinterItemModel::fromJson(item));
        }
    }
    return p;
}

Json PrinterModel::toJson() const {
    Json map{{"id", id},
             {"name", name},
             {"specify", specify},
             {"deviceName", deviceName},
             {"keyPrinter", keyPrinter}};
    // Empty USB ids are left out of the map, while an empty port is written as null.
    if (usbVendorId) map["usbVendorId"] = *usbVendorId;
    if (usbProductId) map["usbProductId"] = *usbProductId;
    map["printSize"] = printSize.toString();
    map["connectionType"] = connectionType.toString();
    map["copies"] = copies;
    map["port"] = optionalJson(port);
    Json list = Json::array();
    for (const auto& item : items) list.push_back(item.toJson());
    map["items"] = std::move(list);
    return map;
}

// Only the two fields in Changes can differ. The items are copied as they are, so an item made
// from the old id keeps it.
PrinterModel PrinterModel::copyWith(const Changes& c) const {
    PrinterModel out = *this;
    replaceIfGiven(out.copies, c.copies);
    replaceIfGiven(out.id, c.id);
    return out;
}
