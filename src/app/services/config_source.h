#pragma once

#include <QCoroTask>
#include <functional>
#include <optional>

#include "app/models/config_model.h"
#include "app/models/local_setting_model.h"

class Tx;

// What the services read of the device configuration, and the writes they
// make to it. The configuration repository provides it.
class ConfigSource {
public:
    // Changes to the config row that a job decides inside its transaction.
    struct TxChanges {
        ConfigModel::Changes config;
        std::optional<LocalSettingModel::Changes> setting;
    };
    // Runs on the database worker inside the transaction; it must not await.
    using TxJob = std::function<TxChanges(Tx& tx)>;

    virtual ~ConfigSource() = default;
    // The config row as loaded; throws before the configuration is loaded.
    virtual const ConfigModel& localInstance() const = 0;
    // Fields not given keep their value.
    virtual QCoro::Task<> updateSetting(LocalSettingModel::Changes changes) = 0;
    // Runs `job` and writes the changes it gives in one transaction, so that
    // a crash leaves both or neither: what the job wrote and the config row
    // it goes with. The device token is never among them.
    virtual QCoro::Task<> writeWith(TxJob job) = 0;
};
