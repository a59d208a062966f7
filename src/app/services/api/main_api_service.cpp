/*
 * Enrols this device with the cloud and asks later how the enrolment stands. Both calls post the
 * activation code with the device's GUID and turn the answer's setup object into a
 * DeviceStateModel. Some refusals are outcomes rather than errors: the status text in the body
 * decides whether a 400 or a 403 is returned or thrown.
 */
#include "app/services/api/main_api_service.h"

#include <QSysInfo>

#include "app/app_info.h"
#include "app/core/utils/device_id.h"
#include "app/data/api/dio_client.h"
#include "app/data/api/exceptions.h"

MainApiService::MainApiService(std::shared_ptr<DioClient> client) : client_(std::move(client)) {}

Json MainApiService::_parseSetupResult(const ApiResponse& response) {
    return responseDataObject(response);
}

// The "pending" fallback matches neither "rejected" nor "disconnected", so a 400 or 403 without a
// status ends in a throw.
QString MainApiService::setupStatus(const ApiResponse& response) {
    return jsonString(_parseSetupResult(response), "status", QStringLiteral("pending"));
}

QCoro::Task<DeviceStateModel> MainApiService::registerDevice(QString activityCode) {
    const QString deviceGuid = co_await getDeviceId();
    Json body = Json::object();
    body["activation_code"] = activityCode;
    body["device_name"] = QSysInfo::machineHostName();
    body["device_guid"] = deviceGuid;
    // The cloud knows this program as its Windows client on every platform.
    body["device_os"] = "windows";
    body["app_version"] = appInfo().version;
    body["app_build_number"] = appInfo().buildNumber;

    const ApiResponse response = co_await client_->post(QStringLiteral("/admin/setup"), body,
                                                        /*attachToken=*/false,
                                                        /*useMainApiDio=*/true);
    if (response.statusCode == 200 || response.statusCode == 201) {
        co_return DeviceStateModel::fromJson(_parseSetupResult(response));
    }
    // A 400 has two meanings, told apart by the body: "rejected" comes back as a device state,
    // anything else raises MaxRegisterDevice.
    if (response.statusCode == 400) {
        if (setupStatus(response) == QLatin1String("rejected"))
            co_return DeviceStateModel::fromJson(_parseSetupResult(response));
        throw MaxRegisterDevice();
    }
    throw refusedAnswer(response);
}

QCoro::Task<DeviceStateModel> MainApiService::checkDeviceSetupStatus(QString activityCode) {
    const QString deviceGuid = co_await getDeviceId();
    Json body = Json::object();
    body["activation_code"] = activityCode;
    body["device_guid"] = deviceGuid;

    const ApiResponse response =
        co_await client_->post(QStringLiteral("/admin/setup/status"), body, /*attachToken=*/false,
                               /*useMainApiDio=*/true);
    if (response.statusCode == 200 || response.statusCode == 201) {
        co_return DeviceStateModel::fromJson(_parseSetupResult(response));
    }
    // Both conditions must hold: a 403 with another status, or "disconnected" under a 400, is
    // thrown as a refusal.
    if (response.statusCode == 403 && setupStatus(response) == QLatin1String("disconnected")) {
        co_return DeviceStateModel::fromJson(_parseSetupResult(response));
    }
    throw refusedAnswer(response);
}
