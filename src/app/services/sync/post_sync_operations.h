#pragma once

#include <QCoroTask>
#include <memory>

class PriceTypeLocalService;
class ConfigSource;

// What runs after every completed download: the local settings take the
// tenant's default price type again.
class PostSyncOperations {
public:
    PostSyncOperations(std::shared_ptr<PriceTypeLocalService> priceTypes,
                       std::shared_ptr<ConfigSource> config);
    QCoro::Task<> runAll();
    QCoro::Task<> applyDefaultPriceTypeToLocalSettings();

private:
    std::shared_ptr<PriceTypeLocalService> priceTypes_;
    std::shared_ptr<ConfigSource> config_;
};
