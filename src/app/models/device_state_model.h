#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "helper/json.h"

// The cloud's answer to whether this device is enrolled and approved.
class DeviceSetupStatus {
public:
    enum Value { pending, connected, rejected, disconnected };
    constexpr DeviceSetupStatus(Value v = pending) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "pending", "connected", ...: what the config row keeps.
    QString name() const;
    // "DeviceSetupStatus.pending".
    QString toString() const;
    // Exact comparison; anything else is pending.
    static DeviceSetupStatus fromName(const QString& text);

private:
    Value v_;
};

class DeviceStateModel {
public:
    DeviceSetupStatus status{};
    QString subdomain{};
    QString deviceId{};
    std::optional<QString> token{};
    // The cloud's clock at the answer.
    std::optional<QDateTime> serverDateTime{};

    static DeviceStateModel fromJson(const Json& map);

    // Connected and holding a token.
    bool isConnected() const;
};
