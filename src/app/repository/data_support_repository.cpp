#include "app/repository/data_support_repository.h"

#include "app/data/database/app_database.h"
#include "app/services/api/data_support_api_service.h"

DataSupportRepository::DataSupportRepository(std::shared_ptr<DataSupportApiService> api,
                                             std::shared_ptr<Database> database)
    : api_(std::move(api)), db_(std::move(database)) {}

QCoro::Task<> DataSupportRepository::submitSupportRequest(QString notes,
                                                          ProgressCallback onProgress) {
    // BackupFile removes the copy when it goes out of scope, on a failed
    // upload too.
    auto database = db_;
    const QString livePath = db_->path();
    BackupFile backup = co_await AppDatabase::exportBackupFile(std::move(database), livePath);
    co_await api_->submitSupportRequest(backup.path(), notes, std::move(onProgress));
    backup.release();
}
