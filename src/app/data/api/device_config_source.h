#pragma once

#include <QString>
#include <optional>

// What the cloud client and the support links read of the device
// configuration at the moment they need it. The configuration repository
// provides it; tests give fixed values.
struct DeviceConfigSnapshot {
    std::optional<QString> subdomain;
    std::optional<QString> deviceToken;
    std::optional<QString> deviceId;
};

class DeviceConfigSource {
public:
    virtual ~DeviceConfigSource() = default;
    virtual DeviceConfigSnapshot deviceConfig() const = 0;
};
