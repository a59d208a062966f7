#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "app/data/api/dio_client.h"

class Database;
class DatabaseHealth;
class DataSupportApiService;

// Sends a support request with a copy of the database that carries no
// device token and no password digests.
class DataSupportRepository {
public:
    // With a health, the file is checked before the copy is made, so a
    // damaged file is logged and shown even when the copy then fails.
    DataSupportRepository(std::shared_ptr<DataSupportApiService> api,
                          std::shared_ptr<Database> database,
                          std::shared_ptr<DatabaseHealth> health = nullptr);

    // The copy is removed once the upload has ended, sent or not.
    QCoro::Task<> submitSupportRequest(QString notes, ProgressCallback onProgress = {});

private:
    std::shared_ptr<DataSupportApiService> api_;
    std::shared_ptr<Database> db_;
    std::shared_ptr<DatabaseHealth> health_;
};
