/*
 * Runs ConfigRepository against a real SQLite file and checks the config row, the copy held in
 * memory and, where one is given, the secret store. A typical test gets a started repository from
 * makeConfig(), changes it through its coroutine writes, each driven by test::await(), then looks
 * at the row with configRow() or calls makeConfig() again to see what a fresh start would load.
 * Raw sql() calls put states into the row behind the repository's back, and they need the row that
 * an earlier makeConfig() created. The table-driven suites do the same for registration states,
 * clear operations and unreadable stored texts.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>

#include "app/data/database/database.h"
#include "repository_fixture.h"
#include "support/log_capture.h"

namespace {

// Adds nothing to the shared fixture and only names the suite. The table-driven suites need
// classes of their own, because TEST_P wants WithParamInterface as a base.
class ConfigRepositoryTest : public test::RepositoryTest {};

TEST_F(ConfigRepositoryTest, InitOnAnEmptyDatabaseCreatesBothRows) {
    auto repo = makeConfig();
    const Json row = configRow();
    // NULL in both columns stands for a device that has neither token nor id yet, and the state
    // getters checked below start from that.
    EXPECT_TRUE(row["device_token"].is_null());
    EXPECT_TRUE(row["device_id"].is_null());
    EXPECT_EQ(row["device_status"], "");
    EXPECT_TRUE(row["last_date_time_updated"].is_string());

    const Rows settings = test::await(db->query(QStringLiteral("SELECT * FROM settings")));
    ASSERT_EQ(settings.size(), 1u);
    // The whole row is compared, not single fields, so adding a column to settings or changing a
    // default fails here until this list follows.
    EXPECT_EQ(settings[0], (Json{{"id", 1},
                                 {"subdomain", ""},
                                 {"number_of_branches", 0},
                                 {"number_of_devices", 0},
                                 {"type", ""},
                                 {"currency", ""},
                                 {"status", ""},
                                 {"expire_date", nullptr},
                                 {"product_type", ""},
                                 {"system_type", ""}}));
    EXPECT_EQ(repo->remoteInstance(), SettingModel::initialRow());
    EXPECT_FALSE(repo->isRegistered());
    EXPECT_FALSE(repo->isPendingApproval());
    EXPECT_FALSE(repo->isLoggedIn());

    const LocalSettingModel local = localSetting();
    EXPECT_EQ(local.counterNumberType, CounterNumberType::both);
    EXPECT_EQ(local.startNumberCount, 1);
    EXPECT_FALSE(local.isSuperMarketViewActive);
    EXPECT_TRUE(local.autoUpdateFromApi);
    EXPECT_TRUE(local.autoUploadToApi);
    EXPECT_EQ(local.sellingMethod, SellingMethod::retail);
    EXPECT_EQ(local.priceMode, PriceMode::fixed);
    EXPECT_FALSE(local.selectedPriceTypeKey);
    EXPECT_TRUE(local.printers.isEmpty());
    EXPECT_EQ(local.labelPdfTestSettings.widthMm, 40);
    EXPECT_EQ(local.labelPdfTestSettings.heightMm, 22);
    EXPECT_EQ(local.labelPdfTestSettings.marginLeftMm, 2);

    // A second start finds the rows and adds none.
    makeConfig();
    EXPECT_EQ(test::await(db->query(QStringLiteral("SELECT * FROM config"))).size(), 1u);
}

TEST_F(ConfigRepositoryTest, ReadingOrWritingBeforeInitThrows) {
    // Built directly, without init(), because makeConfig() hands back a repository that is already
    // started.
    ConfigRepository repo(db);
    EXPECT_THROW(repo.localInstance(), std::logic_error);
    EXPECT_THROW(repo.remoteInstance(), std::logic_error);
    EXPECT_THROW(repo.deviceConfig(), std::logic_error);
    // The await stays inside the macro, so a failure carried by the task is caught as well as one
    // thrown by the call itself.
    EXPECT_THROW(test::await(repo.update({.subdomain = QStringLiteral("a")})), std::logic_error);
}

// One row of the registration table. The two inputs are Json rather than strings so that a row can
// also store a real NULL in the column.
struct RegistrationCase {
    Json deviceId;
    Json token;
    bool registered;
    bool pending;
};

class RegistrationStateTest : public test::RepositoryTest,
                              public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationStateTest, GettersFollowIdAndToken) {
    makeConfig();
    // The values go in between two starts: the first makeConfig() creates the row that this UPDATE
    // needs, and the second loads what it left. The getters are thus judged on stored data and not
    // on anything an update() call put in memory.
    sql(QStringLiteral("UPDATE config SET device_id = ?, device_token = ?"),
        {GetParam().deviceId, GetParam().token});
    auto repo = makeConfig();
    EXPECT_EQ(repo->isRegistered(), GetParam().registered);
    EXPECT_EQ(repo->isPendingApproval(), GetParam().pending);
}

// The token decides between the two getters. Id "7" without a token reads as pending, while the
// same id with token "t" reads as registered and no longer pending. With NULL in both columns
// neither getter is true.
INSTANTIATE_TEST_SUITE_P(Table, RegistrationStateTest,
                         ::testing::Values(RegistrationCase{nullptr, nullptr, false, false},
                                           RegistrationCase{"", "t", true, false},
                                           RegistrationCase{"7", "", false, true},
                                           RegistrationCase{"7", "t", true, false}));

TEST_F(ConfigRepositoryTest, UpdateChangesOnlyTheGivenColumns) {
    auto repo = makeConfig();
    // Only the columns named here may be written. Designated initialisers must also follow the
    // declaration order of the fields, so a new field has to be named in its proper place.
    test::await(repo->update({.subdomain = QStringLiteral("shop"),
                              .deviceToken = QStringLiteral("t1"),
                              .deviceId = QStringLiteral("17")}));
    // Written behind the repository's back: a later update must not undo it.
    sql(QStringLiteral("UPDATE config SET device_status = 'rejected'"));

    // Names the user alone, yet the checks below expect "rejected" in memory too. The write
    // therefore has to refresh the memory copy from the row; patching just the given field would
    // leave the old status there.
    test::await(repo->update({.userLoggedInId = 5}));
    const Json row = configRow();
    EXPECT_EQ(row["subdomain"], "shop");
    EXPECT_EQ(row["device_status"], "rejected");
    EXPECT_EQ(row["user_logged_in_id"], 5);
    EXPECT_EQ(repo->localInstance().subdomain, QStringLiteral("shop"));
    EXPECT_EQ(repo->localInstance().deviceStatus, QStringLiteral("rejected"));
    EXPECT_TRUE(repo->isLoggedIn());

    const DeviceConfigSnapshot snapshot = repo->deviceConfig();
    EXPECT_EQ(snapshot.subdomain, QStringLiteral("shop"));
    EXPECT_EQ(snapshot.deviceToken, QStringLiteral("t1"));
    EXPECT_EQ(snapshot.deviceId, QStringLiteral("17"));
}

TEST_F(ConfigRepositoryTest, OverlappingWritesAllSurvive) {
    auto repo = makeConfig();
    // Gives the settings a value that no later call names, so the test can tell a merge into the
    // stored settings from a rewrite that starts at the defaults.
    test::await(repo->updateSetting({.selectedPriceTypeKey = QStringLiteral("price_1")}));

    // Started together, none awaited before the others are queued.
    auto a = repo->updateSetting({.autoUpdateFromApi = false});
    // This and the previous call both rewrite the one local_setting text. If this one were built
    // from the text as it stood before the first had committed, it would put autoUpdateFromApi
    // back to true.
    auto b = repo->updateSetting({.autoUploadToApi = false});
    auto c = repo->update({.subdomain = QStringLiteral("a")});
    auto d = repo->update({.userLoggedInId = 5});
    test::await(std::move(a));
    test::await(std::move(b));
    test::await(std::move(c));
    test::await(std::move(d));

    const LocalSettingModel local = localSetting();
    EXPECT_FALSE(local.autoUpdateFromApi);
    EXPECT_FALSE(local.autoUploadToApi);
    EXPECT_EQ(local.selectedPriceTypeKey, QStringLiteral("price_1"));
    EXPECT_EQ(repo->localInstance().subdomain, QStringLiteral("a"));
    EXPECT_EQ(repo->localInstance().userLoggedInId, 5);

    // The memory copy is what a fresh read of the file gives.
    EXPECT_EQ(makeConfig()->localInstance(), repo->localInstance());
}

TEST_F(ConfigRepositoryTest, AFailedWriteDoesNotBlockTheNextOne) {
    auto repo = makeConfig();
    // SQLite fires an UPDATE OF trigger when the column is named in the SET list, even if its
    // value stays the same. The activityCode update further down can pass only because its
    // statement leaves subdomain out, so a write that always set every column would be refused
    // too.
    sql(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF subdomain ON config "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(test::await(repo->update({.subdomain = QStringLiteral("x")})), DatabaseError);
    // Memory may change only once the row has: the refused "x" must not show up here, and the
    // field stays as unset as it was after the start.
    EXPECT_EQ(repo->localInstance().subdomain, std::nullopt);
    test::await(repo->update({.activityCode = QStringLiteral("CODE")}));
    EXPECT_EQ(repo->localInstance().activityCode, QStringLiteral("CODE"));
}

// A job's writes, its time and its settings commit together; a read back
// that then fails must not report them lost, nor leave the old ones in
// memory for the next write to put back.
TEST_F(ConfigRepositoryTest, WriteWithKeepsWhatItCommittedWhenTheReadBackFails) {
    auto repo = makeConfig();
    const QDateTime at(QDate(2025, 3, 8), QTime(12, 30), Qt::UTC);
    // The job gets the open transaction, runs its own statements on it and returns the config and
    // settings changes to be written along with them. The time is captured by value, so the job
    // does not depend on a local variable.
    ConfigSource::TxJob job = [at](Tx& tx) {
        tx.execute(QStringLiteral("CREATE TABLE downloaded (x INTEGER)"));
        // A column the configuration does not read as its type.
        tx.execute(QStringLiteral("UPDATE config SET device_status = x'05'"));
        ConfigSource::TxChanges changes;
        changes.config.lastDateTimeUpdated = at;
        changes.setting = LocalSettingModel::Changes{.selectedPriceTypeKey = QStringLiteral("vip")};
        return changes;
    };
    test::await(repo->writeWith(job));
    // The blob in device_status makes the read back fail, so these two values cannot have come
    // from the row. They have to be taken over from the changes that the job returned.
    EXPECT_EQ(repo->localInstance().lastDateTimeUpdated, at);
    EXPECT_EQ(repo->localInstance().localeSettings->selectedPriceTypeKey, QStringLiteral("vip"));

    // Puts readable text back into the column, so that the next write can read the row again and
    // the fresh start below can show what the file holds.
    sql(QStringLiteral("UPDATE config SET device_status = 'active'"));
    // Names the start number alone. The settings text is written as a whole, so "vip" survives in
    // the file only if it is part of the settings this write starts from.
    test::await(repo->updateSetting({.startNumberCount = 3}));
    const ConfigModel stored = makeConfig()->localInstance();
    EXPECT_EQ(stored.lastDateTimeUpdated, at);
    EXPECT_EQ(stored.localeSettings->selectedPriceTypeKey, QStringLiteral("vip"));
    EXPECT_EQ(stored.localeSettings->startNumberCount, 3);
}

// An unreadable stored settings text is copied aside by the write that
// replaces it, and only by that one: where the copy cannot be made (here a
// name already taken by a link to nowhere), a write that leaves the settings
// alone still commits, and one that replaces them fails whole.
TEST_F(ConfigRepositoryTest, WriteWithCopiesUnreadableSettingsAsideOnlyWhenItReplacesThem) {
    makeConfig();
    sql(QStringLiteral("UPDATE config SET local_setting = '{oops'"));
    // A copied text goes beside the database under the database file's name, the column's name and
    // ".bad".
    const QString aside = dir.file(QStringLiteral("app_database.db.local_setting.bad"));
    // The target's folder does not exist, so the file cannot be created through the link either.
    // QFile::exists() returns false for such a dangling link, which means a plain check for a free
    // name would not notice that this one is taken.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("missing/nowhere")), aside));
    auto repo = makeConfig();
    const QDateTime first(QDate(2025, 3, 8), QTime(9, 0), Qt::UTC);
    const QDateTime second(QDate(2025, 3, 9), QTime(9, 0), Qt::UTC);
    // Builds a job that leaves one row in downloaded for each run that commits, so counting the
    // rows later tells which writes went through. Both arguments are captured by copy because they
    // are gone by the time the job runs. The table is created only if missing, as the job is used
    // more than once.
    auto jobAt = [](QDateTime at, bool withSetting) {
        return ConfigSource::TxJob([at, withSetting](Tx& tx) {
            tx.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS downloaded (x INTEGER)"));
            tx.execute(QStringLiteral("INSERT INTO downloaded VALUES (1)"));
            ConfigSource::TxChanges changes;
            changes.config.lastDateTimeUpdated = at;
            if (withSetting)
                changes.setting =
                    LocalSettingModel::Changes{.selectedPriceTypeKey = QStringLiteral("vip")};
            return changes;
        });
    };
    // Without a settings change the bad text is not replaced, so no copy is needed and the blocked
    // name does not matter.
    test::await(repo->writeWith(jobAt(first, false)));
    EXPECT_EQ(configRow()["local_setting"], "{oops");
    EXPECT_EQ(repo->localInstance().lastDateTimeUpdated, first);

    EXPECT_THROW(test::await(repo->writeWith(jobAt(second, true))), std::runtime_error);
    EXPECT_EQ(configRow()["local_setting"], "{oops");
    // A fresh start still reads the first time. The refused write must leave neither its time nor
    // its settings behind.
    EXPECT_EQ(makeConfig()->localInstance().lastDateTimeUpdated, first);
    // One row, from the first job: the insert of the refused job may not stay in the file.
    EXPECT_EQ(test::await(db->query(QStringLiteral("SELECT count(*) AS n FROM downloaded")))
                  .at(0)["n"],
              1);

    // Removes the link itself, not its target, and so frees the name. The same kind of job that
    // failed before now has to commit.
    ASSERT_TRUE(QFile::remove(aside));
    test::await(repo->writeWith(jobAt(second, true)));
    EXPECT_EQ(repo->localInstance().lastDateTimeUpdated, second);
    EXPECT_EQ(repo->localInstance().localeSettings->selectedPriceTypeKey, QStringLiteral("vip"));
    // The copy holds the text exactly as it was stored, not the defaults that were used in its
    // place.
    QFile copy(aside);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("{oops"));
}

TEST_F(ConfigRepositoryTest, ResetAndUpdateSettingKeepWhatTheyDoNotName) {
    auto repo = makeConfig();
    test::await(repo->update({.subdomain = QStringLiteral("shop"), .userLoggedInId = 3}));
    test::await(repo->updateSetting(
        {.startNumberCount = 40, .selectedPriceTypeKey = QStringLiteral("price_2")}));
    // Changes one setting out of the set, so "price_2" and 40 from the call before must come
    // through the rewrite of the shared text.
    test::await(repo->updateSetting({.priceMode = PriceMode::variable}));
    EXPECT_EQ(localSetting().selectedPriceTypeKey, QStringLiteral("price_2"));
    EXPECT_EQ(localSetting().startNumberCount, 40);

    // The settings go back to those of a default-constructed model. The subdomain and the user
    // have columns of their own in the same row and must keep "shop" and 3.
    test::await(repo->resetSettings());
    EXPECT_EQ(localSetting(), LocalSettingModel{});
    EXPECT_EQ(repo->localInstance().subdomain, QStringLiteral("shop"));
    EXPECT_EQ(repo->localInstance().userLoggedInId, 3);
}

TEST_F(ConfigRepositoryTest, ClearMainConnectionWinsOverAGivenAddress) {
    auto repo = makeConfig();
    test::await(repo->updateLocalConnection({.enabled = true,
                                             .localDeviceName = QStringLiteral("till 2"),
                                             .mainDeviceIp = QStringLiteral("10.0.0.4"),
                                             .mainDeviceName = QStringLiteral("main")}));
    test::await(repo->updateLocalConnection(
        {.clearMainConnection = true, .mainDeviceIp = QStringLiteral("10.0.0.5")}));
    const LocalConnectionModel connection = *repo->localInstance().localConnection;
    EXPECT_TRUE(connection.enabled);
    EXPECT_EQ(connection.localDeviceName, QStringLiteral("till 2"));
    EXPECT_EQ(connection.mainDeviceIp, QString());
    EXPECT_EQ(connection.mainDeviceName, QString());
}

// One clear operation and what it must do. The member pointer lets a single test body run each
// operation, and emptied lists the columns that have to be NULL afterwards.
struct ClearCase {
    const char* name;
    QCoro::Task<> (ConfigRepository::*clear)();
    const char* logLine;
    std::vector<const char*> emptied;
};

class ClearTest : public test::RepositoryTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearTest, EmptiesItsColumnsOnly) {
    // The log line is expected at debug level, so the category is switched on before the operation
    // runs.
    QLoggingCategory::setFilterRules(QStringLiteral("ConfigRepository.debug=true"));
    auto repo = makeConfig();
    // Fills every column that is checked below, so a NULL found afterwards can only be the work of
    // the clear operation.
    test::await(repo->update({.subdomain = QStringLiteral("shop"),
                              .userLoggedInId = 4,
                              .deviceToken = QStringLiteral("t1"),
                              .deviceId = QStringLiteral("17"),
                              .activityCode = QStringLiteral("CODE"),
                              .deviceStatus = QStringLiteral("connected")}));
    test::LogCapture capture;
    // Smart pointers offer no ->* operator, so the member pointer is applied to the raw pointer
    // from get().
    test::await((repo.get()->*GetParam().clear)());
    // Filter rules hold for the whole process, so the one set above is dropped once the call is
    // over.
    QLoggingCategory::setFilterRules(QString());

    const Json row = configRow();
    const std::vector<const char*> all{"subdomain", "device_token", "device_id", "activity_code",
                                       "user_logged_in_id"};
    for (const char* column : all) {
        // Compared as std::string, because == on two char pointers would compare addresses. For
        // the "user" case only user_logged_in_id is found, so that column must be NULL and the
        // other four must still hold their values.
        const bool emptied =
            std::find_if(GetParam().emptied.begin(), GetParam().emptied.end(), [&](const char* c) {
                return std::string(c) == column;
            }) != GetParam().emptied.end();
        EXPECT_EQ(row[column].is_null(), emptied) << column;
    }
    // No clear operation touches the status, not even the full setup one.
    EXPECT_EQ(row["device_status"], "connected");
    EXPECT_TRUE(capture.captured().contains(QStringLiteral("ConfigRepository: ") +
                                            QString::fromUtf8(GetParam().logLine)));
    // A fresh start must load the same state, which shows that memory was cleared along with the
    // row.
    EXPECT_EQ(makeConfig()->localInstance(), repo->localInstance());
}

INSTANTIATE_TEST_SUITE_P(Operations, ClearTest,
                         ::testing::Values(ClearCase{"connection",
                                                     &ConfigRepository::clearDeviceConnection,
                                                     "Device connection cleared ✔",
                                                     {"subdomain", "device_token", "device_id"}},
                                           ClearCase{"setup",
                                                     &ConfigRepository::clearDeviceSetup,
                                                     "Device setup cleared ✔",
                                                     {"subdomain", "device_token", "device_id",
                                                      "activity_code", "user_logged_in_id"}},
                                           ClearCase{"user",
                                                     &ConfigRepository::clearLoggedInUser,
                                                     "Logged in user cleared ✔",
                                                     {"user_logged_in_id"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// One stored value that cannot be read as settings. It is Json so that a blob can be stored as
// well as a text.
struct UnreadableTextCase {
    const char* name;
    const char* column;
    Json stored;
    // What the log line shows of it.
    QString logged;
};

class UnreadableSettingsTest : public test::RepositoryTest,
                               public ::testing::WithParamInterface<UnreadableTextCase> {};

// A settings text that does not read used to fail every start with no way
// out; the start goes on with the defaults and the text stays for support.
TEST_P(UnreadableSettingsTest, StartsWithTheDefaultsAndLogsTheText) {
    const UnreadableTextCase& c = GetParam();
    const bool isSetting = std::string(c.column) == "local_setting";
    auto first = makeConfig();
    // The values differ from the defaults, so the column that is not damaged can be shown to
    // survive: 7 for the settings, "till 3" for the connection. The token sits in the same row to
    // prove that the log line does not give it away.
    test::await(first->update({.deviceToken = QStringLiteral("SECRET-TOKEN")}));
    test::await(first->updateSetting({.startNumberCount = 7}));
    test::await(first->updateLocalConnection({.localDeviceName = QStringLiteral("till 3")}));
    // A column name cannot be bound as a parameter, so it is put into the statement, while the
    // stored value is bound.
    sql(QStringLiteral("UPDATE config SET %1 = ?").arg(QLatin1String(c.column)), {c.stored});

    // Starts before makeConfig(), since the line is logged while the repository loads the row.
    test::LogCapture log;
    auto repo = makeConfig();
    const ConfigModel& local = repo->localInstance();
    if (isSetting) {
        // The fallback differs by column: settings become what an empty JSON object parses to, a
        // connection becomes a default-constructed model.
        EXPECT_EQ(local.localeSettings, LocalSettingModel::fromJsonString(QStringLiteral("{}")));
        EXPECT_EQ(local.localConnection->localDeviceName, QStringLiteral("till 3"));
    } else {
        EXPECT_EQ(local.localConnection, LocalConnectionModel{});
        EXPECT_EQ(local.localeSettings->startNumberCount, 7);
    }
    EXPECT_EQ(repo->deviceConfig().deviceToken, QStringLiteral("SECRET-TOKEN"));
    EXPECT_EQ(configRow()[c.column], c.stored);  // kept until the next write replaces it

    const QString prefix =
        QStringLiteral("ConfigRepository: The stored %1 does not read (").arg(c.column);
    ASSERT_EQ(log.countStarting(prefix), 1) << log.lines().join('\n').toStdString();
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QLatin1String("SECRET-TOKEN")));
        if (!line.startsWith(prefix)) continue;
        EXPECT_TRUE(line.endsWith(QStringLiteral("; using the defaults. Stored text: ") + c.logged))
            << line.toStdString();
        // The logged text is cut after 2000 characters. Without the cut, the texts of 5000
        // characters would break this limit on their own.
        EXPECT_LT(line.size(), 4400);
    }

    // Other writes read the row back without logging it again; a write of
    // the settings replaces it.
    test::await(repo->update({.subdomain = QStringLiteral("shop")}));
    EXPECT_EQ(log.countStarting(prefix), 1);
    if (isSetting)
        test::await(repo->updateSetting({.startNumberCount = 9}));
    else
        test::await(repo->updateLocalConnection({.localDeviceName = QStringLiteral("till 4")}));
    const Json row = configRow();
    // A damaged settings text has been replaced by one holding 9, otherwise the 7 from the start
    // is still there. The connection check below works the same way round, with "till 4" for a
    // replaced text and "till 3" for an untouched one.
    EXPECT_EQ(LocalSettingModel::fromJsonString(
                  QString::fromStdString(row["local_setting"].get<std::string>()))
                  .startNumberCount,
              isSetting ? 9 : 7);
    EXPECT_EQ(LocalConnectionModel::fromJsonString(
                  QString::fromStdString(row["local_connection"].get<std::string>()))
                  .localDeviceName,
              isSetting ? QStringLiteral("till 3") : QStringLiteral("till 4"));
    EXPECT_EQ(makeConfig()->localInstance(), repo->localInstance());
    // The capture is still running, so this also proves that a start on the mended row logs
    // nothing more.
    EXPECT_EQ(log.countStarting(prefix), 1);

    // The replaced text is kept beside the database, as it was stored.
    QByteArray stored;
    // get<std::string>() throws on a binary value, so blobs are read through get_binary(). Passing
    // the size keeps the 0x00 byte in the comparison.
    if (c.stored.is_binary()) {
        const auto& bytes = c.stored.get_binary();
        stored = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    } else {
        stored = QByteArray::fromStdString(c.stored.get<std::string>());
    }
    QFile aside(dir.file(QStringLiteral("app_database.db.%1.bad").arg(QLatin1String(c.column))));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << aside.fileName().toStdString();
    EXPECT_EQ(aside.readAll(), stored);
    // The text may hold private settings, so neither the group nor others may read the copy.
    EXPECT_EQ(aside.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // The text was replaced once, so there must be no second copy under a further name.
    EXPECT_FALSE(QFile::exists(aside.fileName() + QStringLiteral(".1")));
}

// One brace and 5000 letters, which is why the expected log line counts 5001 characters.
const QString kLongNoise = QStringLiteral("{") + QString(5000, QLatin1Char('x'));

// The rows fail in different ways: broken syntax, nesting too deep, a wrong value type and a blob.
// A text longer than 2000 characters is logged as its first 2000 and its full length, and a blob
// as the JSON form of its bytes. The last argument turns each name into part of the test's name,
// so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnreadableSettingsTest,
    ::testing::Values(
        UnreadableTextCase{"MalformedSetting", "local_setting", "{\"printers\": [",
                           QStringLiteral("{\"printers\": [")},
        UnreadableTextCase{"TooDeepSetting", "local_setting", std::string(5000, '['),
                           QString(2000, QLatin1Char('[')) + QStringLiteral("… (5000 chars)")},
        UnreadableTextCase{"LongSetting", "local_setting", kLongNoise.toStdString(),
                           kLongNoise.left(2000) + QStringLiteral("… (5001 chars)")},
        UnreadableTextCase{"WrongTypeInSetting", "local_setting",
                           "{\"start_number_count\":\"many\"}",
                           QStringLiteral("{\"start_number_count\":\"many\"}")},
        UnreadableTextCase{"SettingNotAText", "local_setting", Json::binary({0xff, 0x00}),
                           QStringLiteral("{\"bytes\":[255,0],\"subtype\":null}")},
        UnreadableTextCase{"MalformedConnection", "local_connection", "{oops",
                           QStringLiteral("{oops")},
        UnreadableTextCase{"WrongTypeInConnection", "local_connection", "{\"main_device_ip\":5}",
                           QStringLiteral("{\"main_device_ip\":5}")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigRepositoryTest, WithAKeystoreTheTokenNeverReachesTheFile) {
    auto store = std::make_shared<test::FakeSecretStore>();
    auto repo = makeConfig(store);
    EXPECT_TRUE(repo->usesKeystore());
    test::await(
        repo->update({.deviceToken = QStringLiteral("t1"), .deviceId = QStringLiteral("1")}));
    // The column stays NULL, yet isRegistered() below is true, so the getter has to work with the
    // token from the store.
    EXPECT_TRUE(configRow()["device_token"].is_null());
    EXPECT_EQ(store->entries[QStringLiteral("device_token")], QStringLiteral("t1"));
    EXPECT_TRUE(repo->isRegistered());
    // A second start with the same store finds the token again, although the file does not have
    // it.
    EXPECT_TRUE(makeConfig(store)->isRegistered());

    test::await(repo->clearDeviceConnection());
    // Uses count() because operator[] would insert the missing entry and so hide whether it was
    // deleted.
    EXPECT_EQ(store->entries.count(QStringLiteral("device_token")), 0u);
    EXPECT_FALSE(repo->isRegistered());
}

TEST_F(ConfigRepositoryTest, AKeystoreTakesOverATokenKeptInTheFile) {
    makeConfig();
    sql(QStringLiteral("UPDATE config SET device_token = 't0', device_id = '3'"));
    auto store = std::make_shared<test::FakeSecretStore>();
    // Starting with a store moves the token: it is put into the store and the column is set to
    // NULL.
    auto repo = makeConfig(store);
    EXPECT_TRUE(configRow()["device_token"].is_null());
    EXPECT_EQ(store->entries[QStringLiteral("device_token")], QStringLiteral("t0"));
    EXPECT_TRUE(repo->isRegistered());

    // The keystore gone: the device reads as waiting for approval, and the
    // next stored token goes into the file.
    store->available = false;
    // The id "3" is still in the row but its token is out of reach, and an id without a token
    // reads as pending.
    auto without = makeConfig(store);
    EXPECT_FALSE(without->usesKeystore());
    EXPECT_TRUE(without->isPendingApproval());
    test::await(without->update({.deviceToken = QStringLiteral("t2")}));
    EXPECT_EQ(configRow()["device_token"], "t2");
}

TEST_F(ConfigRepositoryTest, ANewDatabaseIgnoresATokenLeftInTheKeystore) {
    auto store = std::make_shared<test::FakeSecretStore>();
    store->entries[QStringLiteral("device_token")] = QStringLiteral("stale");
    // No start came before this one, so the config row is created here. A token already in the
    // store cannot belong to that new row and is deleted instead of used.
    auto repo = makeConfig(store);
    EXPECT_FALSE(repo->isRegistered());
    EXPECT_TRUE(store->entries.empty());
}

TEST_F(ConfigRepositoryTest, WithoutAKeystoreTheFileIsOwnerOnly) {
    const QString path = db->path();
    // Opens the file up to group and others first, so the check below proves that the repository
    // tightened the rights itself.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    auto repo = makeConfig();
    EXPECT_FALSE(repo->usesKeystore());
    test::await(repo->update({.deviceToken = QStringLiteral("t1")}));
    EXPECT_EQ(configRow()["device_token"], "t1");
    // SQLite's write-ahead log can hold the freshly written token before it reaches the main file,
    // so the side files need the same rights. They come and go with the connection, hence the skip
    // for a missing one.
    for (const QString& file :
         {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (!QFile::exists(file)) continue;
        // Owner, group and other bits; the "user" bits only restate the owner's.
        EXPECT_EQ(QFile::permissions(file) & QFileDevice::Permissions(0x7077),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << file.toStdString();
    }
}

}  // namespace
