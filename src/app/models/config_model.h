#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/local_connection_model.h"
#include "app/models/local_setting_model.h"
#include "helper/json.h"

// The device's single config row. It holds the device token, so it has no
// text form or debug output.
class ConfigModel {
public:
    std::optional<QString> subdomain{};
    // The employee signed in on this device.
    std::optional<qint64> userLoggedInId{};
    // The cloud API token; set once the device is approved.
    std::optional<QString> deviceToken{};
    std::optional<QString> deviceId{};
    QString activityCode{};
    // When master data was last downloaded.
    std::optional<QDateTime> lastDateTimeUpdated{};
    std::optional<LocalSettingModel> localeSettings{};
    std::optional<LocalConnectionModel> localConnection{};
    // The name of the last DeviceSetupStatus received; empty when none.
    QString deviceStatus{};

    // A malformed last-download time reads as now; malformed settings or
    // connection text throws, and so does a value of another type.
    static ConfigModel fromJson(const Json& row);
    // Empty optionals are written as null; a missing last-download time as now.
    Json toJson() const;

    // A field left empty keeps its value: the repository clears fields by
    // writing the row with nulls.
    struct Changes {
        std::optional<QString> subdomain{};
        std::optional<qint64> userLoggedInId{};
        std::optional<QString> deviceToken{};
        std::optional<QString> deviceId{};
        std::optional<QString> activityCode{};
        std::optional<QDateTime> lastDateTimeUpdated{};
        std::optional<LocalSettingModel> localeSettings{};
        std::optional<LocalConnectionModel> localConnection{};
        std::optional<QString> deviceStatus{};
    };
    ConfigModel copyWith(const Changes& c) const;

    bool operator==(const ConfigModel&) const = default;
};
