#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QUrl>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/core/i18n/locale_settings.h"
#include "app/data/api/device_config_source.h"
#include "app/data/api/dio_client.h"
#include "app/service_registry.h"
#include "fake_cloud/fake_cloud_server.h"
#include "platform/machine_id_source.h"
#include "platform/url_opener.h"
#include "support/test_helpers.h"

#include "support/log_capture.h"

namespace test {

// Switches the interface language the way the program does.
inline void useLocale(AppLocale locale) {
    test::await(LocaleSettings::setLocale(locale));
}

// Collects every log line written while it lives, as "category: message".

class FixedDeviceConfig : public DeviceConfigSource {
public:
    DeviceConfigSnapshot deviceConfig() const override { return snapshot; }
    DeviceConfigSnapshot snapshot;
};

class FakeMachineId : public MachineIdSource {
public:
    QString machineId() override {
        ++calls;
        if (fails) throw std::runtime_error("machine id unreadable");
        return value;
    }
    QString value = QStringLiteral("{AB12CD34-0000-1111-2222-333344445555}");
    bool fails = false;
    int calls = 0;
};

// Records every address; with `refuses` set it opens nothing, as a device
// without a browser does.
class RecordingUrlOpener : public UrlOpener {
public:
    QCoro::Task<bool> open(QUrl url) override {
        if (refuses) co_return false;
        opened.push_back(url);
        co_return true;
    }
    std::vector<QUrl> opened;
    bool refuses = false;
};

// A registry holding the platform fakes, the settings pointed at a running
// fake cloud, and a fresh shared network manager.
class CloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        getIt().reset();
        DioClient::resetTransport();
        test::useLocale(AppLocale::ar);
        setAppInfo(AppInfo{QStringLiteral("1.2.3"), QStringLiteral("45")});
        ASSERT_NE(server.start(), 0);
        useSettings(server.baseUrl());
        getIt().replaceInstance<DeviceConfigSource>(config);
        getIt().replaceInstance<MachineIdSource>(machine);
        getIt().replaceInstance<UrlOpener>(opener);
    }
    void TearDown() override {
        DioClient::resetTransport();
        getIt().reset();
        setAppInfo(std::nullopt);
        test::useLocale(AppLocale::en);
    }

    void useSettings(const QString& baseUrl,
                     const QString& supportPhone = QStringLiteral("966500000000")) {
        AppSettings::Values values = AppSettings::defaults();
        values.apiBaseUrl = baseUrl;
        values.dashboardHost = QStringLiteral("dash.example.test");
        values.supportPhone = supportPhone;
        getIt().replaceInstance(std::make_shared<AppSettings>(values));
    }

    // An enrolled device of the fake's tenant, as the configuration holds it.
    void enrolDevice(const QString& guid = QStringLiteral("{DEVICE-1}")) {
        fake_cloud::FakeDevice device;
        device.guid = guid;
        device.id = qint64(server.tenant().devices.size()) + 1;
        server.tenant().connect(device);
        server.tenant().devices.push_back(device);
        config->snapshot.subdomain = server.tenant().subdomain;
        config->snapshot.deviceToken = device.token;
        config->snapshot.deviceId = QString::number(device.id);
    }

    DioClient::Options fastOptions() const {
        DioClient::Options options;
        // The fake cloud answers on the client's own thread, so a slower
        // (sanitizer) build waits longer between the bytes of an answer.
        options.inactivityTimeout = std::chrono::milliseconds(400 * test::timeScale());
        options.probeTimeout = std::chrono::milliseconds(1500 * test::timeScale());
        return options;
    }
    // For tests that are not about time-outs: on a machine busy with other
    // work the fake's answer can wait longer than the short limit above.
    DioClient::Options patientOptions() const {
        DioClient::Options options = fastOptions();
        options.inactivityTimeout = std::chrono::milliseconds(5000 * test::timeScale());
        return options;
    }

    fake_cloud::FakeCloudServer server;
    std::shared_ptr<FixedDeviceConfig> config = std::make_shared<FixedDeviceConfig>();
    std::shared_ptr<FakeMachineId> machine = std::make_shared<FakeMachineId>();
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
};

}  // namespace test
