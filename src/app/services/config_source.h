#pragma once

#include <QCoroTask>

#include "app/models/config_model.h"
#include "app/models/local_setting_model.h"

// What the services read of the device configuration, and the one write they
// make to it. The configuration repository provides it.
class ConfigSource {
public:
    virtual ~ConfigSource() = default;
    // The config row as loaded; throws before the configuration is loaded.
    virtual const ConfigModel& localInstance() const = 0;
    // Fields not given keep their value.
    virtual QCoro::Task<> updateSetting(LocalSettingModel::Changes changes) = 0;
};
