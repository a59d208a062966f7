#pragma once

#include <QCoroTask>
#include <functional>
#include <memory>

#include "app/models/config_model.h"

class ConfigSource;
class Tx;

// What runs after every completed download: the local settings take the
// tenant's default price type again.
class PostSyncOperations {
public:
    explicit PostSyncOperations(std::shared_ptr<ConfigSource> config);
    QCoro::Task<> runAll();
    // The same, committed in one transaction with `writes` (a download's new
    // tables, run first, so the default is read from them) and `config` (its
    // time): a crash at any moment leaves all of it or none.
    QCoro::Task<> runAllWith(std::function<void(Tx&)> writes, ConfigModel::Changes config);
    QCoro::Task<> applyDefaultPriceTypeToLocalSettings();

private:
    std::shared_ptr<ConfigSource> config_;
};
