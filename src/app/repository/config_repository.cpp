/*
 * Keeps the device configuration and the settings row in memory and writes configuration changes
 * to the database one at a time. init has to finish first: it decides whether the device token
 * lives in the keystore or in the config row, creates rows that do not exist and loads both. A
 * normal write computes its columns from the configuration in memory once its turn comes, copies
 * an unreadable settings text aside before replacing it, updates the row and reads it back.
 * writeWith does this inside a database transaction together with other work. Reading back puts
 * the keystore token over the row, so readers need not know where it is stored.
 */
#include "app/repository/config_repository.h"

#include <QCoroFuture>
#include <QFile>
#include <QStringList>
#include <stdexcept>
#include <utility>

#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "app/service_registry.h"
#include "helper/logging.h"
#include "platform/secret_store.h"

namespace {

const QLoggingCategory& configLog() {
    return logFor(QStringLiteral("ConfigRepository"));
}

const QString kConfigTable = QStringLiteral("config");
// Named once because applyColumns must recognise this column and keep it out of the SQL when the
// keystore is in use.
const QString kTokenColumn = QStringLiteral("device_token");

// The columns a change gives, with their values in the row form of `next`.
Json givenColumns(const ConfigModel::Changes& c, const ConfigModel& next) {
    // The values come from the full row form, so a partial update stores each one exactly as a
    // full row would.
    const Json row = next.toJson();
    Json out = Json::object();
    auto take = [&](bool given, const char* column) {
        if (given) out[column] = row.at(column);
    };
    // A change with only a subdomain gives one entry, and the UPDATE leaves the other columns
    // alone. A field of Changes without a line here would not be written, and each name must be a
    // key of ConfigModel::toJson, as at() throws on an unknown one.
    take(c.subdomain.has_value(), "subdomain");
    take(c.userLoggedInId.has_value(), "user_logged_in_id");
    take(c.deviceToken.has_value(), "device_token");
    take(c.deviceId.has_value(), "device_id");
    take(c.activityCode.has_value(), "activity_code");
    take(c.lastDateTimeUpdated.has_value(), "last_date_time_updated");
    take(c.localeSettings.has_value(), "local_setting");
    take(c.localConnection.has_value(), "local_connection");
    take(c.deviceStatus.has_value(), "device_status");
    return out;
}

// The settings texts of the config row. One that does not read falls back to
// its defaults instead of failing every start; the next write of the settings
// replaces it.
struct SettingsColumn {
    const char* name;
    void (*read)(const QString& text);  // throws when the text does not read
};
// readConfig tests these columns before it builds the model. The parsed result is thrown away;
// only whether parsing throws counts.
const SettingsColumn kSettingsColumns[] = {
    {"local_setting", [](const QString& text) { LocalSettingModel::fromJsonString(text); }},
    {"local_connection", [](const QString& text) { LocalConnectionModel::fromJsonString(text); }},
};

// Enough of a stored text for support to see what went wrong.
constexpr qsizetype kLoggedTextChars = 2000;

// A text of 2500 characters becomes its first 2000 followed by "… (2500 chars)", so the log still
// shows the full length.
QString clipped(const QString& text) {
    if (text.size() <= kLoggedTextChars) return text;
    return text.left(kLoggedTextChars) + QStringLiteral("… (%1 chars)").arg(text.size());
}

// `text` goes to the log and tells whether the same value was already reported; `why` is the
// reason logged with it.
struct Unreadable {
    QString text;
    QString why;
    // The stored value as it is, for the copy set aside.
    QByteArray raw;
};

// A column that is absent, null or parses well gives nothing. A value of another type than text
// counts as unreadable without being parsed.
std::optional<Unreadable> unreadable(const Json& row, const SettingsColumn& column) {
    const auto it = row.find(column.name);
    if (it == row.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
        QByteArray raw;
        // Binary values are copied byte for byte; other types are kept as their JSON form, so a
        // stored number 5 is set aside as "5".
        if (it->is_binary()) {
            const auto& bytes = it->get_binary();
            raw = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        } else {
            raw = QByteArray::fromStdString(dumpJson(*it));
        }
        return Unreadable{dumpJsonText(*it), QStringLiteral("not a text"), raw};
    }
    const QString text = QString::fromStdString(it->get<std::string>());
    try {
        column.read(text);
        return std::nullopt;
    } catch (const std::exception& e) {
        return Unreadable{text, QString::fromUtf8(e.what()),
                          QByteArray::fromStdString(it->get<std::string>())};
    }
}

// "<database>.<column>.bad", or the first of ".bad.1", ".bad.2" … not taken,
// so that an earlier copy stays for whoever looks into it. Owner only, like
// the database. False when the copy could not be written whole.
bool setAsideSettingsText(const QString& databasePath, const QString& column,
                          const QByteArray& raw) {
    const QString base = databasePath + u'.' + column + QStringLiteral(".bad");
    QString name = base;
    // With ".bad" and ".bad.1" present, the loop stops at ".bad.2".
    for (int n = 1; QFile::exists(name); ++n) name = base + u'.' + QString::number(n);
    QFile file(name);
    // NewOnly makes the open fail if a file of that name appeared after the check above, so an
    // existing copy is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // Written bytes may still sit in the buffer, so the flush is needed for a full disk to show up
    // as a failure here.
    const bool whole = file.write(raw) == raw.size() && file.flush();
    file.close();
    // A partial copy is removed, so it neither passes for the whole text nor takes up the name for
    // the next attempt.
    if (!whole) file.remove();
    return whole;
}

// The update of the given columns, their values appended to `params`.
// Column names are our own constants; every value is bound.
QString updateConfigSql(const Json& columns, Params& params) {
    // Each pass adds one assignment and one parameter, which keeps the placeholders and the bound
    // values in the same order.
    QStringList assignments;
    for (const auto& [column, value] : columns.items()) {
        assignments << quoteIdentifier(QString::fromStdString(column)) + QStringLiteral(" = ?");
        params.push_back(value);
    }
    // There is no WHERE because the table is used as a single row. Empty `columns` would give an
    // UPDATE that sets nothing, which is not valid SQL, so both callers return before this when
    // there is nothing to set.
    return QStringLiteral("UPDATE config SET ") + assignments.join(QStringLiteral(", "));
}

}  // namespace

// Reads nothing yet. `secrets` may be null; init then leaves the token in the config row.
ConfigRepository::ConfigRepository(std::shared_ptr<Database> database,
                                   std::shared_ptr<SecretStore> secrets,
                                   std::chrono::milliseconds keystoreWait)
    : db_(std::move(database)), secrets_(std::move(secrets)), keystoreWait_(keystoreWait) {}

QCoro::Task<> ConfigRepository::init() {
    // Runs before the first query, so access is narrowed before a token is read from or written to
    // the row.
    restrictFileAccess();
    // Starts as false, so without a store, or when the check below throws, the token stays in the
    // database column.
    useKeystore_ = false;
    if (secrets_) {
        try {
            useKeystore_ = co_await secrets_->isAvailable(keystoreWait_);
        } catch (const std::exception& e) {
            qCWarning(configLog()) << "No keystore:" << e.what();
        }
    }

    const Rows existing = co_await db_->query(QStringLiteral("SELECT * FROM config LIMIT 1"));
    const bool created = existing.empty();
    if (created) co_await db_->insert(kConfigTable, ConfigModel{}.toJson());

    if (useKeystore_) {
        // For a new row `existing` is empty and front() must not be called, hence the null value
        // in that case.
        const Json column = created ? Json() : existing.front().value("device_token", Json());
        if (column.is_string()) {
            // Moves a token kept in the clear (a run without keystore) into it.
            co_await secrets_->write(QString::fromLatin1(kTokenKey),
                                     QString::fromStdString(column.get<std::string>()));
            // Cleared only after the keystore write succeeded. The other way round, a failing
            // keystore would lose the token.
            co_await db_->execute(QStringLiteral("UPDATE config SET device_token = NULL"));
            keystoreToken_ = QString::fromStdString(column.get<std::string>());
        } else if (created) {
            // A new database is a device that is not enrolled: a token left by
            // an earlier database must not make it look registered.
            co_await secrets_->remove(QString::fromLatin1(kTokenKey));
            keystoreToken_.reset();
        } else {
            try {
                keystoreToken_ = co_await secrets_->read(QString::fromLatin1(kTokenKey));
            } catch (const std::exception& e) {
                // Reads as pending approval; the next status check stores it again.
                qCWarning(configLog()) << "Cannot read the device token:" << e.what();
                keystoreToken_.reset();
            }
        }
    }

    // Must come after the keystore block, because readConfig puts keystoreToken_ into the model.
    local_ = co_await readConfig();
    qCDebug(configLog()) << "Configuration loaded";

    Rows settings = co_await db_->query(QStringLiteral("SELECT * FROM settings LIMIT 1"));
    if (settings.empty()) {
        co_await db_->insert(QStringLiteral("settings"), SettingModel::initialRow().toJson());
        // Read again after the insert, so remote_ is built from the stored row and not from the
        // values handed in.
        settings = co_await db_->query(QStringLiteral("SELECT * FROM settings LIMIT 1"));
    }
    if (settings.empty()) throw std::runtime_error("The settings row is missing");
    remote_ = SettingModel::fromJson(settings.front());
}

// The reference points into local_, which each later write replaces. Copy a value that has to stay
// the same across a co_await.
const ConfigModel& ConfigRepository::localInstance() const {
    if (!local_) throw std::logic_error("ConfigRepository read before init");
    return *local_;
}

// Filled in the last step of init, so this can still throw when init failed after the local
// configuration was loaded.
const SettingModel& ConfigRepository::remoteInstance() const {
    if (!remote_) throw std::logic_error("ConfigRepository read before init");
    return *remote_;
}

// The change is captured by value and applied only when write calls the lambda, which is after its
// turn came. It then builds on the result of the writes before it, not on the configuration at the
// time of the call.
QCoro::Task<> ConfigRepository::update(ConfigModel::Changes changes) {
    ColumnsFor columns = [changes](const ConfigModel& current) {
        return givenColumns(changes, current.copyWith(changes));
    };
    return write(std::move(columns), QStringLiteral("Updated Successfully ✔"));
}

// The settings are one text in one column, so a change to a single field rewrites all of them.
// Merging inside the lambda matters: of two overlapping calls, the second merges into what the
// first has stored instead of undoing it.
QCoro::Task<> ConfigRepository::updateSetting(LocalSettingModel::Changes changes) {
    ColumnsFor columns = [changes](const ConfigModel& current) {
        const LocalSettingModel next =
            current.localeSettings.value_or(LocalSettingModel{}).copyWith(changes);
        return Json{{"local_setting", next.toJsonString()}};
    };
    return write(std::move(columns), QStringLiteral("Updated Successfully ✔"));
}

// `change` receives the printer list as it is when the write gets its turn and returns the list to
// store. If it throws, nothing has been written yet.
QCoro::Task<> ConfigRepository::updatePrinters(PrintersChange change) {
    ColumnsFor columns = [change](const ConfigModel& current) {
        LocalSettingModel next = current.localeSettings.value_or(LocalSettingModel{});
        next.printers = change(next.printers);
        return Json{{"local_setting", next.toJsonString()}};
    };
    return write(std::move(columns), QStringLiteral("Updated Successfully ✔"));
}

// Merges like updateSetting, but into the local_connection text; with none loaded it starts from
// the defaults.
QCoro::Task<> ConfigRepository::updateLocalConnection(LocalConnectionModel::Changes changes) {
    ColumnsFor columns = [changes](const ConfigModel& current) {
        const LocalConnectionModel next =
            current.localConnection.value_or(LocalConnectionModel{}).copyWith(changes);
        return Json{{"local_connection", next.toJsonString()}};
    };
    return write(std::move(columns), QStringLiteral("Updated Successfully ✔"));
}

// Replaces the whole settings text whatever is stored. It still goes through write, so an
// unreadable text not yet copied is set aside first.
QCoro::Task<> ConfigRepository::resetSettings() {
    ColumnsFor columns = [](const ConfigModel&) {
        return Json{{"local_setting", LocalSettingModel{}.toJsonString()}};
    };
    return write(std::move(columns), QStringLiteral("Updated Successfully ✔"));
}

// Leaves the activity code and the logged-in user in place, unlike clearDeviceSetup.
QCoro::Task<> ConfigRepository::clearDeviceConnection() {
    return clearColumns({kTokenColumn, QStringLiteral("device_id"), QStringLiteral("subdomain")},
                        QStringLiteral("Device connection cleared ✔"));
}

QCoro::Task<> ConfigRepository::clearDeviceSetup() {
    return clearColumns({kTokenColumn, QStringLiteral("device_id"), QStringLiteral("subdomain"),
                         QStringLiteral("activity_code"), QStringLiteral("user_logged_in_id")},
                        QStringLiteral("Device setup cleared ✔"));
}

QCoro::Task<> ConfigRepository::clearLoggedInUser() {
    return clearColumns({QStringLiteral("user_logged_in_id")},
                        QStringLiteral("Logged in user cleared ✔"));
}

// An empty token counts as none. The token in memory may come from the keystore or from the row;
// readConfig has settled that already.
bool ConfigRepository::isRegistered() const {
    const auto& token = localInstance().deviceToken;
    return token && !token->isEmpty();
}

// A device id without a token means pending; once a token is stored as well, isRegistered turns
// true and this turns false.
bool ConfigRepository::isPendingApproval() const {
    const auto& deviceId = localInstance().deviceId;
    return deviceId && !deviceId->isEmpty() && !isRegistered();
}

bool ConfigRepository::isLoggedIn() const {
    return localInstance().userLoggedInId.has_value();
}

// All three are taken from one loaded configuration without a suspension in between, so they
// belong to the same state.
DeviceConfigSnapshot ConfigRepository::deviceConfig() const {
    const ConfigModel& c = localInstance();
    return {c.subdomain, c.deviceToken, c.deviceId};
}

QCoro::Task<> ConfigRepository::write(ColumnsFor columnsFor, QString doneMessage) {
    localInstance();  // a write before init fails like a read
    SerialQueue::Turn turn = co_await writes_.next();

    // local_ is read only once the turn is held; computing the columns earlier would bring back
    // values that a waiting write had just changed.
    Json columns = columnsFor(*local_);
    // Throws when a copy fails, and has to stay ahead of applyColumns so that the old text is
    // still in the row then.
    setAsideBeforeReplacing(columns);
    co_await applyColumns(std::move(columns));
    local_ = co_await readConfig();
    qCDebug(configLog()).noquote() << doneMessage;
}

// Retries the copies that readConfig could not make, but only for columns this write replaces. A
// write of just the subdomain leaves an unreadable local_setting in the row and its entry here for
// later. An entry goes once its copy exists, so after a failure the next write of that column
// tries again.
void ConfigRepository::setAsideBeforeReplacing(const Json& columns) {
    for (auto it = notSetAside_.begin(); it != notSetAside_.end();) {
        if (!columns.contains(it.key().toStdString())) {
            ++it;
            continue;
        }
        if (!setAsideSettingsText(db_->path(), it.key(), it.value()))
            throw std::runtime_error("The unreadable " + it.key().toStdString() +
                                     " could not be copied aside; it is not replaced");
        it = notSetAside_.erase(it);
    }
}

// Runs the job and saves the configuration changes it returns in the same transaction. The lambda
// works on copies and touches no member of this object; what it finds out comes back through
// `written` and is taken over after the commit.
QCoro::Task<> ConfigRepository::writeWith(TxJob job) {
    localInstance();  // a write before init fails like a read
    SerialQueue::Turn turn = co_await writes_.next();
    // No other write runs before this one ends: the row stays as loaded.
    const ConfigModel current = *local_;
    // Whether the job gives the local settings is known only inside it: an
    // unreadable stored text is copied aside there, by the write that
    // replaces it, and a copy that fails fails that write alone.
    const QString settingsColumn = QStringLiteral("local_setting");
    const auto unread = notSetAside_.constFind(settingsColumn);
    const std::optional<QByteArray> unreadSettings =
        unread == notSetAside_.cend() ? std::nullopt : std::optional<QByteArray>(*unread);
    struct Written {
        ConfigModel config;
        bool settingsReplaced = false;
    };
    // Shared, because the lambda is moved into the transaction call while the result is still
    // needed here afterwards.
    auto written = std::make_shared<Written>();
    auto run = [job = std::move(job), current, unreadSettings, path = db_->path(), settingsColumn,
                written](Tx& tx) {
        const TxChanges changes = job(tx);
        // The token may belong in the keystore, which a database transaction cannot undo, so it is
        // refused before any column is written.
        if (changes.config.deviceToken)
            throw std::logic_error("The device token is not written with other work");
        ConfigModel next = current.copyWith(changes.config);
        Json columns = givenColumns(changes.config, next);
        if (changes.setting) {
            // When the job gives both whole settings and single setting changes, the single
            // changes are laid over the given settings; otherwise they are laid over the current
            // ones.
            const LocalSettingModel base = changes.config.localeSettings
                                               ? *changes.config.localeSettings
                                               : current.localeSettings.value_or(LocalSettingModel{});
            next.localeSettings = base.copyWith(*changes.setting);
            columns["local_setting"] = next.localeSettings->toJsonString();
        }
        // Set even when no column changes, because local_ is replaced by it after the commit in
        // either case. Returning first would put an empty configuration in memory.
        written->config = std::move(next);
        if (columns.empty()) return;
        if (unreadSettings && columns.contains("local_setting")) {
            if (!setAsideSettingsText(path, settingsColumn, *unreadSettings))
                throw std::runtime_error(
                    "The unreadable local_setting could not be copied aside; it is not replaced");
            // Only noted here. The pending entry is dropped after the commit, since without a
            // commit the unreadable text is still in the row.
            written->settingsReplaced = true;
        }
        Params params;
        const QString sql = updateConfigSql(columns, params);
        // Goes through the transaction's own handle, so the row changes only if the job's work is
        // committed too.
        tx.execute(sql, params);
    };
    co_await db_->transaction(std::move(run));
    // Committed: whatever the read back below gives, the configuration in
    // memory is what was written, so that a later write builds on it rather
    // than putting the old time or price type back.
    if (written->settingsReplaced) notSetAside_.remove(settingsColumn);
    local_ = std::move(written->config);
    try {
        // Preferred over the assembled copy, as it shows the row as stored; if it throws, the
        // assignment does not happen and the copy above stays.
        local_ = co_await readConfig();
    } catch (const std::exception& e) {
        qCWarning(configLog()) << "The configuration was written but not read back:" << e.what();
    }
    qCDebug(configLog()).noquote() << QStringLiteral("Updated Successfully ✔");
}

// Gives each name an explicit null, which tells write to clear the column, while a column left out
// stays unchanged.
QCoro::Task<> ConfigRepository::clearColumns(QStringList columns, QString doneMessage) {
    ColumnsFor toNull = [columns](const ConfigModel&) {
        Json out = Json::object();
        for (const QString& column : columns) out[column.toStdString()] = nullptr;
        return out;
    };
    co_await write(std::move(toNull), std::move(doneMessage));
}

// With the keystore in use, clearDeviceConnection removes the token there and the UPDATE sets only
// device_id and subdomain to NULL. Without it, all three columns go into one UPDATE. The keystore
// step comes first, so if it throws, no column has changed.
QCoro::Task<> ConfigRepository::applyColumns(Json columns) {
    if (useKeystore_ && columns.contains(kTokenColumn.toStdString())) {
        const Json token = columns[kTokenColumn.toStdString()];
        columns.erase(kTokenColumn.toStdString());
        const QString key = QString::fromLatin1(kTokenKey);
        if (token.is_null()) {
            co_await secrets_->remove(key);
            // Changed only after the keystore call returned, so the copy in memory does not run
            // ahead of what is stored.
            keystoreToken_.reset();
        } else {
            const QString value = QString::fromStdString(token.get<std::string>());
            co_await secrets_->write(key, value);
            keystoreToken_ = value;
        }
    }
    // Reached with nothing left when the token was the only column given.
    if (columns.empty()) co_return;

    Params params;
    QString sql = updateConfigSql(columns, params);
    co_await db_->execute(std::move(sql), std::move(params));
}

// Gives the row as a model, with unreadable settings replaced by null and the keystore token put
// in. Also records which unreadable texts still need a copy, for the writes that may replace them.
QCoro::Task<ConfigModel> ConfigRepository::readConfig() {
    const Rows rows = co_await db_->query(QStringLiteral("SELECT * FROM config LIMIT 1"));
    if (rows.empty()) throw std::runtime_error("The config row is missing");
    Json row = rows.front();
    for (const SettingsColumn& column : kSettingsColumns) {
        const std::optional<Unreadable> bad = unreadable(row, column);
        if (!bad) continue;
        // Changes only this copy of the row; the stored text stays in the database until a write
        // replaces it.
        row[column.name] = nullptr;
        // Once per text, not at every later write that reads the row back.
        QString& logged = unreadableLogged_[QString::fromLatin1(column.name)];
        // A text already handled is neither copied nor logged again, but a different unreadable
        // text in the same column is.
        if (logged == bad->text) continue;
        logged = bad->text;
        const QString name = QString::fromLatin1(column.name);
        if (setAsideSettingsText(db_->path(), name, bad->raw)) {
            notSetAside_.remove(name);
        } else {
            // Kept for the write that will replace this column: it tries the copy again and does
            // not go ahead without it.
            notSetAside_.insert(name, bad->raw);
            qCWarning(configLog()).noquote()
                << QStringLiteral("The unreadable %1 could not be copied aside yet").arg(name);
        }
        qCWarning(configLog()).noquote()
            << QStringLiteral(
                   "The stored %1 does not read (%2); using the defaults. Stored text: %3")
                   .arg(QString::fromLatin1(column.name), clipped(bad->why), clipped(bad->text));
    }
    ConfigModel model = ConfigModel::fromJson(row);
    // The column is kept NULL while the keystore is in use, so the token has to come from memory.
    // It is empty when the keystore gave none or could not be read.
    if (useKeystore_) model.deviceToken = keystoreToken_;
    co_return model;
}

void ConfigRepository::restrictFileAccess() const {
    // Without a keystore the token is in this file.
    AppDatabase::restrictFilesToOwner(db_->path());
}

std::shared_ptr<ConfigRepository> config() {
    return find<ConfigRepository>();
}

// Returns a copy, so later writes do not change what the caller holds. Throws before init, and
// also when the loaded configuration has no settings.
LocalSettingModel localSetting() {
    const auto& settings = config()->localInstance().localeSettings;
    if (!settings) throw std::logic_error("The configuration holds no local settings");
    return *settings;
}

// Covers both failures of localSetting, so it can be called before init has run.
LocalSettingModel localSettingOrDefault() {
    try {
        return localSetting();
    } catch (const std::exception&) {
        return LocalSettingModel{};
    }
}

// Also a copy; throws until init has loaded the settings row.
SettingModel remoteSetting() {
    return config()->remoteInstance();
}

// Needs loaded local settings: value() throws std::bad_optional_access when there are none.
PriceMode ConfigRepository::priceMode() const {
    return localInstance().localeSettings.value().priceMode;
}
