#include "app/repository/data_support_repository.h"

#include "app/data/database/app_database.h"
#include "app/data/database/database_health.h"
#include "app/services/api/data_support_api_service.h"

DataSupportRepository::DataSupportRepository(std::shared_ptr<DataSupportApiService> api,
                                             std::shared_ptr<Database> database,
                                             std::shared_ptr<DatabaseHealth> health)
    : api_(std::move(api)), db_(std::move(database)), health_(std::move(health)) {}

QCoro::Task<> DataSupportRepository::submitSupportRequest(QString notes,
                                                          ProgressCallback onProgress) {
    // BackupFile removes the copy when it goes out of scope, on a failed
    // upload too.
    // The check and the copy each read on a connection of their own, one
    // after the other, so sales go on meanwhile. A damaged file is still
    // copied: the copy is what the support team needs.
    if (health_) co_await health_->check(QStringLiteral("before a support backup"));
    auto database = db_;
    const QString livePath = db_->path();
    BackupFile backup = co_await AppDatabase::exportBackupFile(std::move(database), livePath);
    co_await api_->submitSupportRequest(backup.path(), notes, std::move(onProgress));
    backup.release();
}
