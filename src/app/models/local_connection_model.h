#pragma once

#include <QString>
#include <optional>

#include "app/core/enums/enums.h"
#include "helper/json.h"

// This device's part in the local network, stored as JSON text in the
// "local_connection" column of the config row.
class LocalConnectionModel {
public:
    bool enabled = false;
    LocalDeviceRole role = LocalDeviceRole::main;
    QString localDeviceName{};
    // The main device this device talks to; empty when none.
    QString mainDeviceIp{};
    QString mainDeviceName{};

    // A JSON object is read by fromJson, any other JSON value gives the
    // default; malformed text throws ModelTypeError.
    static LocalConnectionModel fromJsonString(const QString& text);
    // "enabled" is on only for the JSON boolean true.
    static LocalConnectionModel fromJson(const Json& map);
    Json toJson() const;
    QString toJsonString() const;

    struct Changes {
        // Empties both main-device fields, whatever else is given for them.
        bool clearMainConnection = false;
        std::optional<bool> enabled{};
        std::optional<QString> localDeviceName{};
        std::optional<QString> mainDeviceIp{};
        std::optional<QString> mainDeviceName{};
        std::optional<LocalDeviceRole> role{};
    };
    LocalConnectionModel copyWith(const Changes& c) const;

    bool isMain() const { return role == LocalDeviceRole::main; }
    bool isConnectedToMain() const { return !mainDeviceIp.isEmpty() && !mainDeviceName.isEmpty(); }

    bool operator==(const LocalConnectionModel&) const = default;
};
