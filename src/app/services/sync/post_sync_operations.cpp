#include "app/services/sync/post_sync_operations.h"

#include "app/services/config_source.h"
#include "app/services/local/price_type_local_service.h"
#include "helper/logging.h"

namespace {

const QString kPostSyncOperationsSource = QStringLiteral("PostSyncOperations.applyDefaultPriceTypeToLocalSettings");

}  // namespace

PostSyncOperations::PostSyncOperations(std::shared_ptr<PriceTypeLocalService> priceTypes,
                                       std::shared_ptr<ConfigSource> config)
    : priceTypes_(std::move(priceTypes)), config_(std::move(config)) {}

QCoro::Task<> PostSyncOperations::runAll() {
    co_await applyDefaultPriceTypeToLocalSettings();
}

QCoro::Task<> PostSyncOperations::applyDefaultPriceTypeToLocalSettings() {
    const std::optional<PriceTypeModel> priceType = co_await priceTypes_->getDefault();
    if (!priceType) {
        qCInfo(logFor(kPostSyncOperationsSource)).noquote()
            << QStringLiteral("No default price type found in tenant_price_types");
        co_return;
    }
    LocalSettingModel::Changes changes;
    changes.selectedPriceTypeKey = priceType->key;
    co_await config_->updateSetting(changes);
    qCInfo(logFor(kPostSyncOperationsSource)).noquote()
        << QStringLiteral("Applied default price type: ") + priceType->key;
}
