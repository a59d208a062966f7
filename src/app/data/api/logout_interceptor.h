#pragma once

#include <QObject>
#include <QVariant>

#include "app/data/api/api_response.h"

// Broadcasts events of any type to whoever listens; `true` means the cloud
// no longer accepts this device's token.
class LogoutEventBus : public QObject {
    Q_OBJECT
public:
    void fire(const QVariant& event) { emit fired(event); }
signals:
    void fired(const QVariant& event);
};

// The process-wide bus, created on first use.
LogoutEventBus& logoutEventBus();

// Sees every answer before it is validated.
class UnitsDioInterceptor {
public:
    void onResponse(const ApiResponse& response) const;
};
