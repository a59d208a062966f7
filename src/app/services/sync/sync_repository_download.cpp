/*
 * Defines the download entry points of SyncRepository, each of which throws std::logic_error. The
 * co_return after each throw makes the body a coroutine, so the error is kept in the returned task
 * and rethrown when that is awaited.
 */
#include <stdexcept>

#include "app/services/sync/sync_repository.h"

QCoro::Task<SyncRepository::Counts> SyncRepository::initLoading(QStringList, bool) {
    throw std::logic_error("not built yet");
    co_return {};
}

QCoro::Task<> SyncRepository::fullDownload(QStringList, OnCounts, OnProgress) {
    throw std::logic_error("not built yet");
    co_return;
}

QCoro::Task<> SyncRepository::incrementalDownload(QStringList, OnCounts, OnProgress) {
    throw std::logic_error("not built yet");
    co_return;
}

QCoro::Task<> SyncRepository::syncAllTables(QStringList, OnProgress) {
    throw std::logic_error("not built yet");
    co_return;
}

QCoro::Task<> SyncRepository::syncTables(QStringList, OnProgress) {
    throw std::logic_error("not built yet");
    co_return;
}
