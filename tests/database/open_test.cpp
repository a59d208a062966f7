// Opening files that already exist, and the shared handle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <functional>
#include <limits>
#include <tuple>

#include "app/app_info.h"
#include "app/core/widgets/plain_text.h"
#include "app/dependencies.h"
#include "app/service_registry.h"
#include "app/startup.h"
#include "app/ui/bootstrap_widget.h"
#include "db_test_support.h"

namespace dbtest {

TEST(Open, ACurrentFileKeepsItsRowsAndGetsMissingTablesBack) {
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
    EXPECT_EQ(file.userVersion(), AppDatabase::kVersion);
    EXPECT_EQ(log.count("AppDatabase: Database opened"), 1);
    EXPECT_FALSE(log.lines().join('\n').contains("Upgrading"));
}

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Version steps run from a damaged version (below 0) would start over and drop
// tables with their rows; a newer file has steps this program does not know.
// Either is refused before anything is written.
// The version, and the journal mode the file was left in by whoever wrote it.
class UnsupportedVersion : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(UnsupportedVersion, IsRefusedAndTheFileLeftByteForByte) {
    const auto [version, journalMode] = GetParam();
    DbFolder folder;
    {
        auto db = folder.open();
        test::await(db->execute(
            "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) "
            "VALUES (1, 1, 1, 'a', 'b')"));
        test::await(db->execute("CREATE TABLE added_later (id INTEGER PRIMARY KEY)"));
    }
    {
        FileView file(folder.path(), true);
        file.db().exec(std::string("PRAGMA journal_mode = ") + journalMode);
        file.db().exec("PRAGMA user_version = " + std::to_string(version));
    }
    const QByteArray before = bytesOf(folder.path());

    LogCapture log;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            folder.open();
            ADD_FAILURE() << "the open succeeded";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unsupported database version: " + std::to_string(version));
        }
        EXPECT_EQ(bytesOf(folder.path()), before);
        for (const char* companion : {"-journal", "-wal"})
            EXPECT_EQ(QFileInfo(folder.path() + companion).size(), 0) << companion;
    }
    EXPECT_FALSE(log.lines().join('\n').contains("Upgrading"));
    EXPECT_EQ(log.count("AppDatabase: Database opened"), 0);
    FileView file(folder.path());
    EXPECT_EQ(file.scalar("SELECT count(*) FROM product_variables"), 1);
    EXPECT_TRUE(file.storedSql("added_later").has_value());
}

INSTANTIATE_TEST_SUITE_P(Versions, UnsupportedVersion,
                         ::testing::Combine(::testing::Values(-1, -2,
                                                              std::numeric_limits<int>::min(),
                                                              AppDatabase::kVersion + 1, 30,
                                                              std::numeric_limits<int>::max()),
                                            ::testing::Values("DELETE", "WAL")));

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

namespace {

// What stands in the way of the shared open. `block` sets it up for the data
// folder and the database file in it and gives the text the open fails with.
struct BlockedOpen {
    const char* name;
    std::function<QString(const QString& folder, const QString& file)> block;
    bool skippedAsRoot;
};

std::vector<BlockedOpen> blockedOpens() {
    return {
        {"a file where the data folder belongs",
         [](const QString& folder, const QString&) {
             QFile file(folder);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return "Cannot create folder " + folder + ": Not a directory";
         },
         false},
        {"a read-only folder above the data folder",
         [](const QString& folder, const QString&) {
             QFile::setPermissions(QFileInfo(folder).absolutePath(),
                                   QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return "Cannot create folder " + folder + ": Permission denied";
         },
         true},
        {"a folder where the database file belongs",
         [](const QString&, const QString& file) {
             EXPECT_TRUE(QDir().mkpath(file));
             return QStringLiteral("unable to open database file");
         },
         false},
        {"a database whose version is below 0",
         [](const QString&, const QString& file) {
             test::await(AppDatabase::openAt(file));
             FileView(file, true).db().exec("PRAGMA user_version = -1");
             return QStringLiteral("Unsupported database version: -1");
         },
         false},
    };
}

}  // namespace

// The open failing before its first wait (the folder cannot be made) used to
// clear the shared open before instance() read it: start-up died instead of
// showing its error page. These run before any shared open has succeeded,
// which would be kept for the rest of the program.
TEST(Open, ASharedOpenThatFailsReachesTheErrorPageAndIsTriedAgain) {
    const QString file = AppDatabase::databasePath();
    const QString folder = QFileInfo(file).absolutePath();
    const QString parent = QFileInfo(folder).absolutePath();
    // Test mode keeps the folder under the test's own location.
    ASSERT_TRUE(folder.contains("/.qttest/")) << folder.toStdString();
    BootstrapStep setup;
    for (const BootstrapStep& step : startupSteps([] { return nullptr; }))
        if (step.name == "setupDependencies") setup = step;
    ASSERT_TRUE(setup.run);

    auto clear = [&] {
        QFile::setPermissions(
            parent, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir().mkpath(parent);
    };
    for (const BlockedOpen& blocked : blockedOpens()) {
        SCOPED_TRACE(blocked.name);
        if (blocked.skippedAsRoot && geteuid() == 0) continue;  // root writes anywhere
        clear();
        const QString expected = blocked.block(folder, file);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                test::await(AppDatabase::instance());
                ADD_FAILURE() << "the open succeeded";
            } catch (const std::exception& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), expected) << "attempt " << attempt;
            }
        }

        BootstrapWidget page({setup}, [] { return new PlainLabel; });
        QSignalSpy done(&page, &BootstrapWidget::finished);
        page.initialize();
        ASSERT_TRUE(test::waitUntil([&] { return done.count() == 1; }));
        EXPECT_EQ(page.currentWidget(), page.errorPage());
        EXPECT_EQ(page.errorText(), QStringLiteral("تعذّر تشغيل التطبيق.") + '\n' + expected);
        EXPECT_FALSE(getIt().isRegistered<Database>());
    }
    clear();
    setAppInfo(std::nullopt);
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
    EXPECT_EQ(FileView(path).userVersion(), AppDatabase::kVersion);

    BackupFile backup = test::await(AppDatabase::exportBackupFile());
    EXPECT_TRUE(QFileInfo::exists(backup.path()));

    // Start-up registers the same handle for every data service.
    getIt().reset();
    test::await(setupDependencies());
    EXPECT_EQ(getIt().get<Database>(), a);
    getIt().reset();
    setAppInfo(std::nullopt);
}

}  // namespace dbtest
