/*
 * Turns the cloud's enrolment answer into a typed state and converts the status to and from its
 * name. Reading leans to the cautious side: a missing or unknown status counts as pending.
 */
#include "app/models/device_state_model.h"

#include "app/models/json_fields.h"
#include "helper/dates.h"
#include "helper/parse.h"

QString DeviceSetupStatus::name() const {
    switch (v_) {
        case pending: return QStringLiteral("pending");
        case connected: return QStringLiteral("connected");
        case rejected: return QStringLiteral("rejected");
        case disconnected: return QStringLiteral("disconnected");
    }
    return {};
}

QString DeviceSetupStatus::toString() const {
    return QStringLiteral("DeviceSetupStatus.") + name();
}

DeviceSetupStatus DeviceSetupStatus::fromName(const QString& text) {
    // Pending is left out because it is the fallback. A status added to the enum must be added
    // here too, or its name reads back as pending.
    for (Value v : {connected, rejected, disconnected})
        if (DeviceSetupStatus(v).name() == text) return v;
    return pending;
}

DeviceStateModel DeviceStateModel::fromJson(const Json& map) {
    DeviceStateModel s;
    s.status = DeviceSetupStatus::fromName(Field::textOr(map, "status", QStringLiteral("pending")));
    // A missing or unreadable time stays unset; the local clock does not stand in for it.
    s.serverDateTime = parseIsoDateTime(Field::textOr(map, "server_date_time", {}));
    s.subdomain = Field::textOr(map, "subdomain", {});
    s.deviceId = Field::textFormOrEmpty(map, "device_id");
    s.token = Field::optText(map, "token");
    return s;
}

bool DeviceStateModel::isConnected() const {
    // The status alone is not enough: "connected" with a missing or empty token gives false.
    return status == DeviceSetupStatus::connected && token && !token->isEmpty();
}
