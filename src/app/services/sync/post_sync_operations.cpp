/*
 * Reads the tenant's default price type from the database and puts its key into the local
 * settings, in the same transaction as any table writes the caller hands in. Every entry point
 * ends in runAllWith, which builds one job for ConfigSource::writeWith. The job runs the caller's
 * writes, looks up the default and returns the config and setting changes to be stored with them.
 * The result is logged after that call has come back.
 */
#include "app/services/sync/post_sync_operations.h"

#include <optional>
#include <utility>

#include "app/services/config_source.h"
#include "app/services/local/price_type_local_service.h"
#include "helper/logging.h"

namespace {

const QString kPostSyncOperationsSource = QStringLiteral("PostSyncOperations.applyDefaultPriceTypeToLocalSettings");

}  // namespace

PostSyncOperations::PostSyncOperations(std::shared_ptr<ConfigSource> config)
    : config_(std::move(config)) {}

QCoro::Task<> PostSyncOperations::runAll() {
    co_await applyDefaultPriceTypeToLocalSettings();
}

QCoro::Task<> PostSyncOperations::applyDefaultPriceTypeToLocalSettings() {
    co_await runAllWith(nullptr, ConfigModel::Changes{});
}

QCoro::Task<> PostSyncOperations::runAllWith(std::function<void(Tx&)> writes,
                                             ConfigModel::Changes config) {
    // Set on the worker, read once the transaction has committed: nothing is
    // logged as applied that a rollback took back.
    auto applied = std::make_shared<std::optional<QString>>();
    ConfigSource::TxJob job = [writes = std::move(writes), config, applied](Tx& tx) {
        // Empty when the call comes from applyDefaultPriceTypeToLocalSettings, which has no table
        // writes to add.
        if (writes) writes(tx);
        ConfigSource::TxChanges changes{config, std::nullopt};
        // Without a default, changes.setting stays empty and the job hands back no setting change
        // at all.
        if (const std::optional<PriceTypeModel> priceType = PriceTypeLocalService::getDefault(tx)) {
            LocalSettingModel::Changes setting;
            setting.selectedPriceTypeKey = priceType->key;
            changes.setting = setting;
            *applied = priceType->key;
        }
        return changes;
    };
    co_await config_->writeWith(std::move(job));
    if (*applied)
        qCInfo(logFor(kPostSyncOperationsSource)).noquote()
            << QStringLiteral("Applied default price type: ") + **applied;
    else
        qCInfo(logFor(kPostSyncOperationsSource)).noquote()
            << QStringLiteral("No default price type found in tenant_price_types");
}
