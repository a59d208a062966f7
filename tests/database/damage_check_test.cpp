// The damage check of the database file: on real files written by the
// program, some with pages broken afterwards, the marker that asks for it
// after a run that did not close, and the sale that goes on while it reads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <cctype>
#include <functional>

#include "app/data/database/database_check.h"
#include "app/data/database/database_health.h"
#include "app/startup.h"
#include "db_test_support.h"

namespace dbtest {

namespace {

using Outcome = DatabaseCheckReport::Outcome;

constexpr qsizetype kDamageCheckPageSize = 4096;

QByteArray damageCheckBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void damageCheckWrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file the program wrote and closed: products over many pages, with the
// barcode index the open makes, and a session with an order.
void fillAndClose(const DbFolder& folder) {
    auto db = folder.open();
    test::await(db->transaction([](Tx& tx) {
        for (int i = 1; i <= 3000; ++i) {
            tx.execute(QStringLiteral("INSERT INTO products (id, name_ar, name_en, barcode, "
                                      "category_id, unit_measure_id) VALUES (?, ?, ?, ?, 1, 1)"),
                       {i, "منتج " + std::to_string(i), "Product " + std::to_string(i),
                        "62" + std::to_string(1000000 + i)});
        }
        tx.execute(QStringLiteral("INSERT INTO sessions (id, branch_id, employee_id, "
                                  "start_balance, start_date) VALUES (1, 1, 1, 0, "
                                  "'2025-03-01T08:00:00.000')"));
    }));
}

int rootPage(const QString& path, const char* name) {
    FileView file(path);
    return static_cast<int>(file.scalar(std::string("SELECT rootpage FROM sqlite_schema WHERE name = '") +
                                        name + "'"));
}

// One way of breaking a written file, as a disk or a cut power leaves it.
struct Damage {
    const char* name;
    std::function<QByteArray(QByteArray bytes, const QString& path)> apply;
};

QByteArray overwritePage(QByteArray bytes, int page, char with, qsizetype from = 0,
                         qsizetype length = kDamageCheckPageSize) {
    const qsizetype start = qsizetype(page - 1) * kDamageCheckPageSize + from;
    for (qsizetype at = start; at < start + length && at < bytes.size(); ++at) bytes[at] = with;
    return bytes;
}

std::vector<Damage> damages() {
    return {
        {"the products table's root page zeroed",
         [](QByteArray bytes, const QString& path) {
             return overwritePage(std::move(bytes), rootPage(path, "products"), 0);
         }},
        {"the barcode index's root page filled with noise",
         [](QByteArray bytes, const QString& path) {
             return overwritePage(std::move(bytes), rootPage(path, "idx_products_barcode"),
                                  char(0xA5));
         }},
        {"the cell pointers of the last page broken",
         [](QByteArray bytes, const QString&) {
             const int last = int(bytes.size() / kDamageCheckPageSize);
             return overwritePage(std::move(bytes), last, char(0xFF), 8, 64);
         }},
        {"the file cut to half its pages",
         [](QByteArray bytes, const QString&) {
             return bytes.left((bytes.size() / kDamageCheckPageSize / 2) * kDamageCheckPageSize);
         }},
        {"the header's magic text broken",
         [](QByteArray bytes, const QString&) {
             return bytes.replace(0, 6, "NOTSQL");
         }},
    };
}

class DamagedFileCheck : public ::testing::TestWithParam<Damage> {};

// The check reports the damage in the engine's words, the health keeps it
// for the banner, the log says so, and not one byte of the file changes.
TEST_P(DamagedFileCheck, IsReportedAndTheFileLeftByteForByte) {
    DbFolder folder;
    fillAndClose(folder);
    const QByteArray damaged = GetParam().apply(damageCheckBytes(folder.path()), folder.path());
    damageCheckWrite(folder.path(), damaged);

    DatabaseHealth health(folder.path());
    QSignalSpy changed(&health, &DatabaseHealth::changed);
    LogCapture log;
    const DatabaseCheckReport report =
        test::await(health.check(QStringLiteral("after an unclean shutdown")));

    EXPECT_EQ(report.outcome, Outcome::damaged) << report.details.join('\n').toStdString();
    EXPECT_FALSE(report.details.isEmpty());
    EXPECT_LE(report.details.size(), DatabaseCheck::kMaxProblems);
    EXPECT_TRUE(health.isDamaged());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(log.has(QStringLiteral("DatabaseHealth: Database check (after an unclean "
                                       "shutdown): the file is damaged: ")))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(damageCheckBytes(folder.path()), damaged);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFileCheck, ::testing::ValuesIn(damages()),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST(DamageCheck, AWholeFileIsWholeAndRaisesNoWarning) {
    DbFolder folder;
    fillAndClose(folder);
    const QByteArray before = damageCheckBytes(folder.path());
    DatabaseHealth health(folder.path());
    LogCapture log;

    const DatabaseCheckReport report = test::await(health.check(QStringLiteral("test")));

    EXPECT_EQ(report.outcome, Outcome::whole) << report.details.join('\n').toStdString();
    EXPECT_FALSE(health.isDamaged());
    EXPECT_TRUE(log.has(QStringLiteral("DatabaseHealth: Database check (test): the file is whole")));
    EXPECT_EQ(damageCheckBytes(folder.path()), before);
}

// The program's file is in write-ahead-log mode from its first open; a file
// left in the rollback journal is not read at all, since there the check's
// reader would keep the sales from committing for as long as it reads.
TEST(DamageCheck, AFileInTheRollbackJournalIsLeftUncheckedAndUntouched) {
    DbFolder folder;
    fillAndClose(folder);
    {
        FileView file(folder.path(), true);
        EXPECT_EQ(file.strings("PRAGMA journal_mode").at(0), "wal");
        file.db().exec("PRAGMA journal_mode = DELETE");
    }
    const QByteArray before = damageCheckBytes(folder.path());
    DatabaseHealth health(folder.path());
    QSignalSpy changed(&health, &DatabaseHealth::changed);

    const DatabaseCheckReport report = test::await(health.check(QStringLiteral("test")));

    EXPECT_EQ(report.outcome, Outcome::notChecked);
    EXPECT_TRUE(report.details.join(' ').contains(QStringLiteral("journal mode delete")))
        << report.details.join(' ').toStdString();
    EXPECT_FALSE(health.isDamaged());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(damageCheckBytes(folder.path()), before);
}

// The sale's transaction commits on the program's worker while the check
// holds its read snapshot open on its own connection. In the rollback
// journal that commit would wait out the 5 s busy time-out and fail.
TEST(DamageCheck, ASaleCommitsWhileTheCheckHoldsItsSnapshot) {
    DbFolder folder;
    fillAndClose(folder);
    auto db = folder.open();
    QSemaphore snapshotTaken;
    QSemaphore saleDone;
    QFuture<DatabaseCheckReport> checking = DatabaseCheck::start(
        folder.path(), DatabaseCheck::Options{nullptr, [&] {
                                                  snapshotTaken.release();
                                                  saleDone.tryAcquire(1, 30000);
                                              }});
    ASSERT_TRUE(snapshotTaken.tryAcquire(1, 30000));

    EXPECT_NO_THROW(test::await(db->transaction([](Tx& tx) {
        tx.execute(QStringLiteral("INSERT INTO cashier_invoices (id, code, session_id, "
                                  "branch_id, invoice_number, items) VALUES (1, 'CI-1', 1, 1, "
                                  "'1', '[]')"));
        tx.execute(QStringLiteral("UPDATE sessions SET information_session = '{}' WHERE id = 1"));
    })));
    saleDone.release();
    checking.waitForFinished();

    EXPECT_EQ(checking.result().outcome, Outcome::whole)
        << checking.result().details.join('\n').toStdString();
    EXPECT_EQ(test::await(db->query(QStringLiteral("SELECT count(*) AS n FROM cashier_invoices")))
                  .at(0)["n"],
              1);
}

// Two callers at once (the start-up check and a support request) share one
// check: the second never runs a reader of its own beside the first.
TEST(DamageCheck, ACheckAskedForWhileOneRunsJoinsIt) {
    DbFolder folder;
    fillAndClose(folder);
    DatabaseHealth health(folder.path());
    LogCapture log;
    auto first = health.check(QStringLiteral("first"));
    EXPECT_TRUE(health.isChecking());
    auto second = health.check(QStringLiteral("second"));

    EXPECT_EQ(test::await(std::move(second)).outcome, Outcome::whole);
    EXPECT_EQ(test::await(std::move(first)).outcome, Outcome::whole);
    EXPECT_FALSE(health.isChecking());
    EXPECT_EQ(log.countStarting(QStringLiteral("DatabaseHealth: Database check started")), 1);
    EXPECT_EQ(log.countStarting(QStringLiteral("DatabaseHealth: Database check (first)")), 1);
}

// ---- The marker of a run that did not close --------------------------------

class RunMarkerTest : public ::testing::Test {
protected:
    QString folder() const { return dir.file(QStringLiteral("data/Tovan Cashier")); }
    QString markerPath() const {
        return QDir(folder()).filePath(QString::fromLatin1(RunMarker::kFileName));
    }
    QString databasePath() const { return QDir(folder()).filePath(QStringLiteral("app_database.db")); }

    test::TempDir dir;
};

TEST_F(RunMarkerTest, ARunThatClosesLeavesNothingAndTheNextStartIsClean) {
    {
        RunMarker marker(folder());
        EXPECT_FALSE(marker.previousRunEndedUncleanly());
        EXPECT_TRUE(QFile::exists(markerPath()));
        EXPECT_EQ(QFileInfo(markerPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
        marker.endCleanly();
    }
    EXPECT_FALSE(QFile::exists(markerPath()));
    EXPECT_FALSE(RunMarker(folder()).previousRunEndedUncleanly());
}

// A run that never reached its end (a crash, a kill) leaves the file: the
// next start knows, and keeps the file until a check finds the database
// whole, so a start that closes before its check ends asks again.
TEST_F(RunMarkerTest, ARunThatDidNotCloseIsSeenUntilACheckFindsTheFileWhole) {
    { RunMarker killed(folder()); }
    {
        RunMarker next(folder());
        EXPECT_TRUE(next.previousRunEndedUncleanly());
        EXPECT_TRUE(next.checkOwed());
        next.endCleanly();
    }
    EXPECT_TRUE(QFile::exists(markerPath()));
    RunMarker again(folder());
    EXPECT_TRUE(again.previousRunEndedUncleanly());
    again.settle();
    again.endCleanly();
    EXPECT_FALSE(QFile::exists(markerPath()));
}

// What the program's start does once the database is open: with the marker
// found, the file is checked; whole settles the marker, damaged keeps it and
// marks the health damaged. Without the marker, no check runs.
TEST_F(RunMarkerTest, TheMarkerFoundAtStartHasTheFileChecked) {
    struct Case {
        bool markerLeft;
        bool damage;
        Outcome expected;
        bool markerAfterCleanEnd;
    };
    for (const Case c : {Case{true, false, Outcome::whole, false},
                         Case{true, true, Outcome::damaged, true},
                         Case{false, false, Outcome::notChecked, false}}) {
        SCOPED_TRACE(testing::Message() << "marker " << c.markerLeft << " damage " << c.damage);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        {
            DbFolder written;
            fillAndClose(written);
            QByteArray bytes = damageCheckBytes(written.path());
            if (c.damage) bytes = overwritePage(bytes, rootPage(written.path(), "products"), 0);
            damageCheckWrite(databasePath(), bytes);
        }
        if (c.markerLeft) {
            RunMarker killed(folder());
        }
        auto held = std::make_shared<std::unique_ptr<RunMarker>>(std::make_unique<RunMarker>(folder()));
        auto health = std::make_shared<DatabaseHealth>(databasePath());
        LogCapture log;

        test::await(checkAfterUncleanEnd(health, held));

        EXPECT_EQ(health->lastReport().outcome, c.expected);
        EXPECT_EQ(health->isDamaged(), c.damage);
        EXPECT_EQ(log.has(QStringLiteral("DatabaseHealth: Database check started (after an "
                                         "unclean shutdown)")),
                  c.markerLeft);
        (*held)->endCleanly();
        EXPECT_EQ(QFile::exists(markerPath()), c.markerAfterCleanEnd);
    }
}

}  // namespace

}  // namespace dbtest
