#pragma once

// The cloud client of the registry pointed at one loopback server, for the
// targets that answer the client with random bytes.

#include <QString>
#include <memory>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/device_config_source.h"
#include "app/data/api/dio_client.h"
#include "app/service_registry.h"

namespace fuzz {

// An enrolled device of the tenant "demo" with the given device id.
class EnrolledDevice : public DeviceConfigSource {
public:
    explicit EnrolledDevice(QString deviceId = QStringLiteral("1")) : id_(std::move(deviceId)) {}
    DeviceConfigSnapshot deviceConfig() const override {
        return {QStringLiteral("demo"), QStringLiteral("token-1"), id_};
    }

private:
    QString id_;
};

// A fresh registry and transport whose client talks to baseUrl as `device`.
inline void useCloudAt(const QString& baseUrl, QString deviceId = QStringLiteral("1")) {
    getIt().reset();
    DioClient::resetTransport();
    setAppInfo(AppInfo{QStringLiteral("1.0.0"), QStringLiteral("1")});
    AppSettings::Values values = AppSettings::defaults();
    values.apiBaseUrl = baseUrl;
    getIt().replaceInstance(std::make_shared<AppSettings>(values));
    getIt().replaceInstance<DeviceConfigSource>(
        std::make_shared<EnrolledDevice>(std::move(deviceId)));
}

}  // namespace fuzz
