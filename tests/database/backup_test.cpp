// The backup copy sent with a support request.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>

#include "db_test_support.h"
#include "helper/clock.h"

namespace dbtest {

namespace {

// Long, distinctive values, so a search through raw file bytes won't hit them by chance.
const char* const kToken = "device-token-3f9a1c77e2";
const char* const kDigestA = "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8";
const char* const kDigestB = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Gives each test a database of its own with known rows: one config, two employees, 50 brands and
// one session. The tests count on these numbers.
class Backup : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = folder_.open();
        // Everything goes in through one transaction, and waiting for it means the rows are
        // committed before a test starts its copy.
        test::await(db_->transaction([](Tx& tx) {
            tx.execute(
                "INSERT INTO config (device_token, device_id, subdomain) VALUES (?, '7', 'shop')",
                {kToken});
            tx.execute(
                "INSERT INTO employees (id, name, email, password, job_employee_id) VALUES "
                "(1, 'a', 'a@x', ?, 1), (2, 'b', 'b@x', ?, 1)",
                {kDigestA, kDigestB});
            for (int i = 1; i <= 50; ++i)
                tx.insert("brands", Json{{"id", i}, {"name_ar", "ماركة"}, {"name_en", "Brand"}});
            tx.execute(
                "INSERT INTO sessions (branch_id, employee_id, start_balance, start_date) "
                "VALUES (1, 1, 100.0, '2026-01-01T08:00:00.000')");
        }));
    }
    // Members are destroyed in reverse order, so this reference to the database is dropped before
    // the folder goes. Keep the folder declared first.
    DbFolder folder_;
    std::shared_ptr<Database> db_;
};

}  // namespace

TEST_F(Backup, CopiesEveryRowButNoSecret) {
    // The file name carries the clock's milliseconds, so a fixed clock makes the whole name
    // predictable.
    Clock::fix(QDateTime::fromMSecsSinceEpoch(1767225600123));
    BackupFile backup = test::await(AppDatabase::exportBackupFile(db_, folder_.path()));
    const QFileInfo info(backup.path());
    EXPECT_TRUE(
        QRegularExpression("^app_database_[0-9]{13}\\.db$").match(info.fileName()).hasMatch());
    EXPECT_EQ(info.fileName(), "app_database_1767225600123.db");
    // The copy lies in a folder of its own directly below the temporary directory.
    EXPECT_EQ(info.absolutePath(),
              QFileInfo(QDir::tempPath()).absoluteFilePath() + "/" + info.dir().dirName());
    // Only the owner may read or write the copy. Qt reports the current user's rights as separate
    // flags, so both sets must be listed. The folder below also needs the execute right, without
    // which it couldn't be entered.
    EXPECT_EQ(info.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(info.absolutePath()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

    FileView copy(backup.path());
    FileView live(folder_.path());
    EXPECT_EQ(copy.strings("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // The table list comes from the live file, so a table lost in the copy fails as well as one
    // with fewer rows.
    for (const auto& table : live.strings("SELECT name FROM sqlite_master WHERE type='table'"))
        EXPECT_EQ(copy.scalar("SELECT count(*) FROM \"" + table + "\""),
                  live.scalar("SELECT count(*) FROM \"" + table + "\""))
            << table;
    EXPECT_EQ(copy.strings("SELECT device_token FROM config"), std::vector<std::string>{"<NULL>"});
    // Matches neither an empty password nor NULL, so 0 means no employee kept one; the row counts
    // above show the employees are still there.
    EXPECT_EQ(copy.scalar("SELECT count(*) FROM employees WHERE password != ''"), 0);
    EXPECT_EQ(copy.strings("SELECT subdomain FROM config"), std::vector<std::string>{"shop"});
    // Removing the secrets must touch the copy alone.
    EXPECT_EQ(live.strings("SELECT device_token FROM config"), std::vector<std::string>{kToken});
    EXPECT_EQ(live.strings("SELECT password FROM employees ORDER BY id"),
              (std::vector<std::string>{kDigestA, kDigestB}));

    // SQLite can leave old content in free pages after an update, where no query sees it, so the
    // bytes themselves are searched too.
    QFile raw(backup.path());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_FALSE(bytes.contains(kToken));
    EXPECT_FALSE(bytes.contains(kDigestA));
    EXPECT_FALSE(bytes.contains(kDigestB));
    // The live file or its log does hold them, so the search above can find
    // such bytes.
    QByteArray liveBytes;
    // In write-ahead mode, fresh commits may sit only in the log. A file that can't be opened is
    // skipped, since the log needn't exist.
    for (const QString& name : {folder_.path(), folder_.path() + "-wal"}) {
        QFile liveRaw(name);
        if (liveRaw.open(QIODevice::ReadOnly)) liveBytes += liveRaw.readAll();
    }
    EXPECT_TRUE(liveBytes.contains(kToken));
}

// The copy reads one snapshot on a connection of its own: a sale commits on
// the worker while the copy holds it, and the copy is the file as it stood
// at the snapshot, whole in one file that needs no log beside it.
TEST_F(Backup, ASaleCommitsWhileTheCopyHoldsItsSnapshot) {
    // Both semaphores start at 0 and fix the order: snapshot taken, sale committed, copy
    // continued.
    QSemaphore snapshotTaken;
    QSemaphore saleDone;
    bool saleCameDuringTheCopy = false;
    QCoro::Task<BackupFile> copying =
        AppDatabase::exportBackupFile(db_, folder_.path(), [&] {
            // The callback holds the copy at its snapshot until the sale is done. It has to run on
            // another thread, because the test thread is itself waiting for the first release. The
            // 30 second limits turn a deadlock into a failure.
            snapshotTaken.release();
            saleCameDuringTheCopy = saleDone.tryAcquire(1, 30000);
        });
    ASSERT_TRUE(snapshotTaken.tryAcquire(1, 30000));
    // If the copy blocked writers, this commit would have to wait until the callback gave up, and
    // the flag would stay false.
    test::await(db_->transaction([](Tx& tx) {
        tx.execute("INSERT INTO cashier_invoices (id, code, session_id, branch_id, invoice_number, "
                   "items) VALUES (1, 'CI-1', 1, 1, '1', '[]')");
        tx.execute("UPDATE sessions SET information_session = '{\"orders\":1}' WHERE id = 1");
    }));
    saleDone.release();
    // Waiting for the copy comes before reading the flag, which the callback sets on its own
    // thread.
    BackupFile backup = test::await(std::move(copying));
    EXPECT_TRUE(saleCameDuringTheCopy);

    const QFileInfo info(backup.path());
    // No log, shared memory or journal file may lie beside the copy, hidden ones included.
    EXPECT_EQ(QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{info.fileName()});
    QFile raw(backup.path());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The header is read before a connection opens the copy, so it shows the file exactly as the
    // export left it.
    const QByteArray header = raw.read(20);
    raw.close();
    // Bytes 18 and 19: 1 for the rollback journal, 2 for the write-ahead log.
    EXPECT_EQ(header.mid(18, 2), QByteArray("\x01\x01", 2));

    FileView copy(backup.path());
    EXPECT_EQ(copy.strings("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(copy.strings("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
    EXPECT_EQ(copy.scalar("SELECT count(*) FROM brands"), 50);
    EXPECT_EQ(copy.scalar("SELECT count(*) FROM employees"), 2);
    // The sale was committed after the snapshot, so neither its new invoice nor its change to the
    // existing session may appear, while the live file has the invoice.
    EXPECT_EQ(copy.scalar("SELECT count(*) FROM cashier_invoices"), 0);
    EXPECT_EQ(copy.scalar("SELECT count(*) FROM sessions WHERE information_session LIKE '%orders%'"),
              0);
    EXPECT_EQ(copy.strings("SELECT device_token FROM config"), std::vector<std::string>{"<NULL>"});
    FileView live(folder_.path());
    EXPECT_EQ(live.scalar("SELECT count(*) FROM cashier_invoices"), 1);
}

TEST_F(Backup, ReleasingTheCopyRemovesItsFileAndFolder) {
    BackupFile backup = test::await(AppDatabase::exportBackupFile(db_, folder_.path()));
    const QString path = backup.path();
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(path));
    // Moving hands over ownership: the source becomes null and the file stays, so only one object
    // ever removes it.
    BackupFile moved = std::move(backup);
    EXPECT_TRUE(backup.isNull());
    EXPECT_TRUE(QFileInfo::exists(path));
    moved.release();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(folder));
    {
        BackupFile scoped = test::await(AppDatabase::exportBackupFile(db_, folder_.path()));
        ASSERT_TRUE(QFileInfo::exists(scoped.path()));
        const QString second = QFileInfo(scoped.path()).absolutePath();
        // Assigning over a backup must clean up the one it held, just as release() does.
        scoped = BackupFile();
        EXPECT_FALSE(QFileInfo::exists(second));
    }
}

TEST_F(Backup, AMissingLiveFileFails) {
    try {
        // SQLite creates a missing file on opening by default, so without a check of its own the
        // export could yield an empty backup.
        test::await(AppDatabase::exportBackupFile(db_, folder_.dir.file("gone.db")));
        // Without this line the test would pass silently when nothing is thrown.
        ADD_FAILURE() << "a copy was made";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Database file not found");
    }
}

}  // namespace dbtest
