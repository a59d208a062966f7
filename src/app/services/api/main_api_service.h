#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "app/data/api/api_response.h"
#include "app/models/device_state_model.h"
#include "helper/json.h"

class DioClient;

// Device enrolment and approval. Both calls go without "subdomain" and
// "token": the device has neither yet.
class MainApiService {
public:
    explicit MainApiService(std::shared_ptr<DioClient> client);

    // A 400 that does not reject the device throws MaxRegisterDevice; other
    // refusals throw ApiExceptionMessage.
    QCoro::Task<DeviceStateModel> registerDevice(QString activityCode);
    // A 403 "disconnected" is a result; other refusals throw.
    QCoro::Task<DeviceStateModel> checkDeviceSetupStatus(QString activityCode);

    // The answer's "data" when it is an object, else the answer itself (an
    // empty object when the answer is not one).
    static Json _parseSetupResult(const ApiResponse& response);
    // The setup status of that object; "pending" when missing.
    static QString setupStatus(const ApiResponse& response);

private:
    std::shared_ptr<DioClient> client_;
};
