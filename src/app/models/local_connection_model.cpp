/*
 * Converts the device's network settings between record, JSON map and JSON text, and makes changed
 * copies. Text is decoded first and then read by fromJson, the way back runs through toJson, and
 * both directions use the same five keys.
 */
#include "app/models/local_connection_model.h"

#include "app/models/copy_with.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

LocalConnectionModel LocalConnectionModel::fromJsonString(const QString& text) {
    Json value = parseJsonField(text);
    return value.is_object() ? fromJson(value) : LocalConnectionModel{};
}

// The members differ in strictness: an "enabled" of 1 or "true" quietly reads as off, while a
// role, name or address that is not a text throws ModelTypeError. A missing role reaches fromValue
// as the empty text.
LocalConnectionModel LocalConnectionModel::fromJson(const Json& map) {
    LocalConnectionModel c;
    const Json& enabled = Parse::member(map, "enabled");
    c.enabled = enabled.is_boolean() && enabled.get<bool>();
    c.role = LocalDeviceRole::fromValue(Field::textOr(map, "role", {}));
    c.localDeviceName = Field::textOr(map, "local_device_name", {});
    c.mainDeviceIp = Field::textOr(map, "main_device_ip", {});
    c.mainDeviceName = Field::textOr(map, "main_device_name", {});
    return c;
}

Json LocalConnectionModel::toJson() const {
    return Json{{"enabled", enabled},
                {"role", role.value()},
                {"local_device_name", localDeviceName},
                {"main_device_ip", mainDeviceIp},
                {"main_device_name", mainDeviceName}};
}

QString LocalConnectionModel::toJsonString() const {
    return dumpJsonText(toJson());
}

LocalConnectionModel LocalConnectionModel::copyWith(const Changes& c) const {
    LocalConnectionModel out = *this;
    replaceIfGiven(out.enabled, c.enabled);
    replaceIfGiven(out.localDeviceName, c.localDeviceName);
    replaceIfGiven(out.mainDeviceIp, c.mainDeviceIp);
    replaceIfGiven(out.mainDeviceName, c.mainDeviceName);
    replaceIfGiven(out.role, c.role);
    // Must come after the replacements, or an address given in the same change would survive the
    // clearing. Afterwards isConnectedToMain is false.
    if (c.clearMainConnection) {
        out.mainDeviceIp.clear();
        out.mainDeviceName.clear();
    }
    return out;
}
