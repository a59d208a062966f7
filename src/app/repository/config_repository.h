#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/utils/serial_queue.h"
#include "app/data/api/device_config_source.h"
#include "app/models/config_model.h"
#include "app/models/local_connection_model.h"
#include "app/models/local_setting_model.h"
#include "app/models/setting_model.h"
#include "app/repository/price_mode_source.h"
#include "app/services/config_source.h"
#include "helper/json.h"

class Database;
class SecretStore;

// The device's configuration: the single `config` row and the tenant's
// `settings` row, both kept in memory. Every write updates only the columns
// it changes and reads the row back, one write after another, so overlapping
// writes never undo each other.
//
// The device token lives in the platform keystore when one answers at init;
// the column then stays NULL. Without a keystore it stays in the column and
// the database file is owner-only.
class ConfigRepository : public ConfigSource, public DeviceConfigSource, public PriceModeSource {
public:
    static constexpr const char* kTokenKey = "device_token";
    static constexpr std::chrono::milliseconds kKeystoreWait{3000};

    // Without a secret store the token stays in the database.
    explicit ConfigRepository(std::shared_ptr<Database> database,
                              std::shared_ptr<SecretStore> secrets = nullptr,
                              std::chrono::milliseconds keystoreWait = kKeystoreWait);

    // Creates the two rows when missing and loads them; once, before anything
    // reads the configuration. A local settings or local connection text
    // that does not read is logged and read as the defaults.
    QCoro::Task<> init();

    // Both throw before init.
    const ConfigModel& localInstance() const override;
    const SettingModel& remoteInstance() const;
    // The local settings' price mode; throws before init or without settings.
    PriceMode priceMode() const override;

    // Fields not given keep their value: update cannot empty a field.
    QCoro::Task<> update(ConfigModel::Changes changes);
    QCoro::Task<> updateSetting(LocalSettingModel::Changes changes) override;
    // In its turn among the other writes, from the configuration as it
    // stands then.
    QCoro::Task<> writeWith(TxJob job) override;
    // Rewrites the printer list from the list as it stands when the write's
    // turn comes, so that changes made one after another all take effect.
    using PrintersChange = std::function<QList<PrinterModel>(QList<PrinterModel> current)>;
    QCoro::Task<> updatePrinters(PrintersChange change);
    QCoro::Task<> updateLocalConnection(LocalConnectionModel::Changes changes);
    QCoro::Task<> resetSettings();
    // Token, device id and subdomain.
    QCoro::Task<> clearDeviceConnection();
    // Those three, the activity code and the signed-in employee.
    QCoro::Task<> clearDeviceSetup();
    QCoro::Task<> clearLoggedInUser();

    bool isRegistered() const;
    bool isPendingApproval() const;
    bool isLoggedIn() const;

    // Whether the token is kept in the keystore in this run.
    bool usesKeystore() const { return useKeystore_; }

    DeviceConfigSnapshot deviceConfig() const override;

private:
    // Gives the columns to write, computed from the configuration as it is
    // when the write's turn comes; a null value empties the column.
    using ColumnsFor = std::function<Json(const ConfigModel& current)>;

    QCoro::Task<> write(ColumnsFor columnsFor, QString doneMessage);
    // An unreadable settings text among `columns` is replaced only once its
    // copy is beside the file; throws when the copy cannot be written.
    void setAsideBeforeReplacing(const Json& columns);
    QCoro::Task<> applyColumns(Json columns);
    QCoro::Task<ConfigModel> readConfig();
    QCoro::Task<> clearColumns(QStringList columns, QString doneMessage);
    void restrictFileAccess() const;

    std::shared_ptr<Database> db_;
    std::shared_ptr<SecretStore> secrets_;
    std::chrono::milliseconds keystoreWait_;
    bool useKeystore_ = false;
    // The token as the keystore holds it; the column is not read then.
    std::optional<QString> keystoreToken_;
    std::optional<ConfigModel> local_;
    std::optional<SettingModel> remote_;
    // Per settings column, the unreadable text last logged.
    QHash<QString, QString> unreadableLogged_;
    // Unreadable settings texts (by column) whose copy beside the database
    // could not be written yet: a write of that column waits for the copy.
    QHash<QString, QByteArray> notSetAside_;
    SerialQueue writes_;
};

// The repository of the service registry.
std::shared_ptr<ConfigRepository> config();
// The local settings of the config row; throws when the row has none.
LocalSettingModel localSetting();
// The same, or the defaults when the configuration holds none yet.
LocalSettingModel localSettingOrDefault();
SettingModel remoteSetting();
