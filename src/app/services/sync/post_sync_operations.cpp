#include "app/services/sync/post_sync_operations.h"

#include <stdexcept>

PostSyncOperations::PostSyncOperations(std::shared_ptr<PriceTypeLocalService> priceTypes,
                                       std::shared_ptr<ConfigRepository> config)
    : priceTypes_(std::move(priceTypes)), config_(std::move(config)) {}

QCoro::Task<> PostSyncOperations::runAll() { co_await applyDefaultPriceTypeToLocalSettings(); }

QCoro::Task<> PostSyncOperations::applyDefaultPriceTypeToLocalSettings() {
    throw std::logic_error("not built yet");
    co_return;
}
