// Opening files that already exist, and the shared handle.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/app_info.h"
#include "app/dependencies.h"
#include "app/service_registry.h"
#include "db_test_support.h"

using namespace dbtest;

TEST(Open, AVersion26FileKeepsItsRowsAndGetsMissingTablesBack) {
    DbFolder folder;
    {
        auto db = folder.open();
        test::await(db->execute("INSERT INTO brands (id, name_ar, name_en) VALUES (1, 'أ', 'A')"));
        test::await(db->execute(
            "INSERT INTO categories (id, name_ar, name_en, sort) VALUES (2, 'ب', 'B', 3)"));
    }
    std::vector<std::string> before;
    {
        FileView file(folder.path(), true);
        before = file.masterDump();
        file.db().exec("DROP TABLE brands");
    }

    LogCapture log;
    auto db = folder.open();
    EXPECT_EQ(test::await(db->query("SELECT * FROM categories")).at(0).dump(),
              R"({"id":2,"name_ar":"ب","name_en":"B","sort":3})");
    EXPECT_TRUE(test::await(db->query("SELECT * FROM brands")).empty());
    FileView file(folder.path());
    EXPECT_EQ(file.masterDump(), before);
    EXPECT_EQ(file.userVersion(), 26);
    EXPECT_EQ(log.count("AppDatabase: Database opened"), 1);
    EXPECT_FALSE(log.lines().join('\n').contains("Upgrading"));
}

TEST(Open, AFileOfANewerVersionRunsNoStepAndIsSetTo26) {
    DbFolder folder;
    FixtureLayout layout = layoutAt(26);
    layout.version = 30;
    layout.tables.push_back({"added_later", {{"id", "INTEGER PRIMARY KEY"}}, ""});
    writeFixture(folder.path(), layout);

    LogCapture log;
    folder.open();
    FileView file(folder.path());
    EXPECT_EQ(file.userVersion(), 26);
    EXPECT_TRUE(file.storedSql("added_later").has_value());
    EXPECT_FALSE(log.lines().join('\n').contains("Upgrading"));
    EXPECT_EQ(log.count("AppDatabase: Database opened"), 1);
}

TEST(Open, TheFileAndItsFolderAreOwnerOnly) {
    DbFolder folder;
    {
        // A file made by someone else with wider modes is narrowed at the open.
        QFile wide(folder.path());
        ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
        wide.close();
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    folder.open();
    EXPECT_EQ(QFileInfo(folder.path()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(folder.dir.path()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

TEST(Open, InstanceSharesOneOpenAndOneHandle) {
    const QString path = AppDatabase::databasePath();
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    EXPECT_TRUE(path.endsWith("/app_database.db"));
    // Test mode keeps this under the test's own folder; start from no file.
    QFile::remove(path);

    LogCapture log;
    auto first = AppDatabase::instance();
    auto second = AppDatabase::instance();
    auto a = test::await(std::move(first));
    auto b = test::await(std::move(second));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(test::await(AppDatabase::instance()), a);
    EXPECT_EQ(log.count("AppDatabase: Database opened"), 1);
    EXPECT_EQ(QFileInfo(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(FileView(path).userVersion(), 26);

    BackupFile backup = test::await(AppDatabase::exportBackupFile());
    EXPECT_TRUE(QFileInfo::exists(backup.path()));

    // Start-up registers the same handle for every data service.
    getIt().reset();
    test::await(setupDependencies());
    EXPECT_EQ(getIt().get<Database>(), a);
    getIt().reset();
    setAppInfo(std::nullopt);
}
