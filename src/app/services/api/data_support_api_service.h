#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "app/data/api/dio_client.h"

// Sends a support request: a database copy with an optional note.
class DataSupportApiService {
public:
    explicit DataSupportApiService(std::shared_ptr<DioClient> client);

    // Completes when the cloud accepted the request (status 200).
    QCoro::Task<> submitSupportRequest(QString filePath, QString notes,
                                       ProgressCallback onProgress);

private:
    std::shared_ptr<DioClient> client_;
};
