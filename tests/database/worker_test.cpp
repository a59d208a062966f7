// The worker: binding and reading, call order, transactions and failures.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <functional>
#include <stdexcept>

#include "db_test_support.h"
#include "helper/async.h"

namespace dbtest {

namespace {

// GoogleTest makes a new fixture object for each test, so each test opens a database of its own
// and may count on ids and counts starting afresh. folder_ is declared before db_ on purpose:
// members are destroyed in reverse order, so the fixture lets go of the database before the folder
// that holds its file.
class Worker : public ::testing::Test {
protected:
    void SetUp() override { db_ = folder_.open(); }
    DbFolder folder_;
    std::shared_ptr<Database> db_;
};

// A type the engine never throws. Catching it at the caller shows that a job's own exception
// crosses from the worker with its type kept, and is not turned into a DatabaseError.
struct JobFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

TEST_F(Worker, BindsAndReadsEachKindOfValue) {
    // The columns have no declared type, so SQLite applies no numeric conversion to what is bound.
    // In an INTEGER or NUMERIC column, 5.0 would be stored as 5 and the difference checked below
    // would be lost.
    test::await(db_->execute("CREATE TABLE kinds (a, b, c, d, e, f, g)"));
    test::await(
        db_->execute("INSERT INTO kinds VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {nullptr, true, 5, 5.0, "نص", Json::parse(R"({"b":1,"a":[2.5]})"), false}));
    // typeof() asks the engine how a value is stored, so a wrong binding shows up even if the
    // reading side would turn it back into the expected value.
    const Rows rows = test::await(db_->query(
        "SELECT a, b AS flag, c, d, e, f, g, typeof(d) AS d_type, typeof(f) AS f_type FROM kinds"));
    ASSERT_EQ(rows.size(), 1u);
    // Columns keep the statement's names and order; 5 and 5.0 stay apart;
    // a nested value is stored as its compact JSON text.
    EXPECT_EQ(rows[0].dump(),
              R"({"a":null,"flag":1,"c":5,"d":5.0,"e":"نص","f":"{\"b\":1,\"a\":[2.5]}","g":0,)"
              R"("d_type":"real","f_type":"text"})");
    EXPECT_TRUE(rows[0]["c"].is_number_integer());
    EXPECT_TRUE(rows[0]["d"].is_number_float());
}

TEST_F(Worker, InsertAndUpdateGoThroughTheSchemaColumns) {
    const Json row = Json::parse(R"({"id": 4, "name_ar": "أ", "name_en": "A"})");
    EXPECT_EQ(test::await(db_->insert("brands", row)).lastInsertId, 4);
    EXPECT_EQ(test::await(db_->update("brands", Json::parse(R"({"name_en": "B"})"), 4)).changes, 1);
    EXPECT_EQ(test::await(db_->query("SELECT name_en FROM brands")).at(0)["name_en"], "B");
    // Id 4 is already taken, so the engine deletes the old row and inserts the new one. A row
    // removed by REPLACE is not counted as a change, hence 1 and not 2; the query after it finds
    // one row, named C.
    EXPECT_EQ(test::await(db_->insert("brands",
                                      Json::parse(R"({"id": 4, "name_ar": "x", "name_en": "C"})"),
                                      OnConflict::replace))
                  .changes,
              1);
    EXPECT_EQ(test::await(db_->query("SELECT count(*) AS n, max(name_en) AS name FROM brands"))
                  .at(0)
                  .dump(),
              R"({"n":1,"name":"C"})");

    // Each call is wrapped in a function so that it is made inside the try block below. A refusal
    // is then caught whether it is thrown by the call itself or only when its task is awaited. The
    // last case is refused for the id it is looked up by: config has no such column.
    const std::vector<std::pair<std::function<QCoro::Task<ExecResult>()>, std::string>> refused{
        {[&] { return db_->insert("brands", Json::parse(R"({"id": 5, "colour": "red"})")); },
         "table brands has no column named colour"},
        {[&] { return db_->insert("brand", Json::parse(R"({"id": 5})")); }, "no such table: brand"},
        {[&] { return db_->update("brands", Json::parse(R"({"colour": "red"})"), 4); },
         "no such column: colour"},
        {[&] { return db_->update("config", Json::parse(R"({"subdomain": "x"})"), 1); },
         "no such column: id"},
    };
    for (const auto& [call, message] : refused) {
        try {
            test::await(call());
            ADD_FAILURE() << "accepted: " << message;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(Worker, JobsRunInCallOrderOnOneThread) {
    // Nobody awaits the writes: they were queued when called, so the read
    // after them sees every one.
    for (int i = 1; i <= 20; ++i)
        detach(db_->execute("INSERT INTO brands (id, name_ar, name_en) VALUES (?, 'a', 'b')", {i}),
               "test");
    EXPECT_EQ(test::await(db_->query("SELECT count(*) AS n FROM brands")).at(0)["n"], 20);

    QThread* const caller = QThread::currentThread();
    // The same job goes through run() and transaction(), which shows that both kinds of call share
    // one thread and that it is not the caller's.
    auto threadOf = [](Tx&) { return QThread::currentThread(); };
    QThread* first = test::await(db_->run(threadOf));
    QThread* second = test::await(db_->transaction(threadOf));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, caller);

    // After the await the coroutine must go on in the caller's thread, not in the worker's. The
    // database is a parameter and not a capture: a parameter is copied into the coroutine's frame
    // and lives as long as it does.
    auto resumesOnCaller = [](std::shared_ptr<Database> db) -> QCoro::Task<QThread*> {
        co_await db->query("SELECT 1");
        co_return QThread::currentThread();
    };
    EXPECT_EQ(test::await(resumesOnCaller(db_)), caller);
}

TEST_F(Worker, ATransactionThatThrowsLeavesNothing) {
    // The insert itself is valid and has run by the time of the throw, so an empty table
    // afterwards can only come from a rollback.
    auto job = [](Tx& tx) {
        tx.insert("brands", Json::parse(R"({"id": 1, "name_ar": "a", "name_en": "b"})"));
        throw JobFailed("stop here");
    };
    EXPECT_THROW(test::await(db_->transaction(job)), JobFailed);

    // An engine failure half way also undoes the first statement, and reaches
    // the caller with the engine's message.
    try {
        test::await(db_->transaction([](Tx& tx) {
            tx.execute("INSERT INTO clients (id, name, phone) VALUES (1, 'a', '0500')");
            tx.execute("INSERT INTO clients (id, name, phone) VALUES (2, 'b', '0500')");
        }));
        ADD_FAILURE() << "the duplicate phone was accepted";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: clients.phone");
    }
    // Counts are never negative, so a sum of 0 proves both tables empty: brands after the job's
    // own exception, clients after the engine's.
    EXPECT_EQ(test::await(
                  db_->query(
                      "SELECT (SELECT count(*) FROM brands) + (SELECT count(*) FROM clients) AS n"))
                  .at(0)["n"],
              0);

    // The opposite case: a job that returns normally hands its value to the caller. The query runs
    // inside the same transaction, so it already sees the three rows that are not yet committed.
    const int n = test::await(db_->transaction([](Tx& tx) {
        for (int i = 1; i <= 3; ++i)
            tx.execute("INSERT INTO brands (id, name_ar, name_en) VALUES (?, 'a', 'b')", {i});
        return static_cast<int>(tx.query("SELECT id FROM brands").size());
    }));
    EXPECT_EQ(n, 3);
}

TEST_F(Worker, FailuresKeepTheWorkerUsable) {
    // One failure comes from the engine and one from the job, outside a transaction. The plain
    // query after them must still be answered by the same worker.
    EXPECT_THROW(test::await(db_->query("SELECT * FROM nowhere")), DatabaseError);
    EXPECT_THROW(test::await(db_->run([](Tx&) -> int { throw JobFailed("x"); })), JobFailed);
    EXPECT_EQ(test::await(db_->query("SELECT 2 AS two")).at(0)["two"], 2);
}

TEST_F(Worker, CountsTheJobsItRan) {
    // Only the difference is compared, so jobs run while opening the database do not matter. The
    // query counts as one and the transaction as one, whatever number of statements it holds: 1 +
    // 1 = 2.
    const qint64 before = db_->jobsRun();
    test::await(db_->query("SELECT 1"));
    test::await(db_->transaction([](Tx& tx) {
        tx.query("SELECT 1");
        tx.query("SELECT 2");
    }));
    EXPECT_EQ(db_->jobsRun() - before, 2);
}

// Another program reading the file (a backup tool, the sqlite3 shell) holds
// its shared lock for a moment; a write waits for it instead of failing at
// once with "database is locked".
TEST_F(Worker, AWriteWaitsOutAnotherProgramsShortReadLock) {
    const QString shellPath = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(shellPath.isEmpty()) << "the sqlite3 shell is installed by scripts/setup.sh";
    const QString marker = db_->path() + QStringLiteral(".reading");
    QProcess shell;
    shell.start(shellPath, {db_->path()});
    ASSERT_TRUE(shell.waitForStarted());
    // BEGIN alone takes no lock; the SELECT takes the shared one, and the open transaction keeps
    // it until COMMIT. The marker file is touched between the two, so once it exists the lock is
    // held, for about 0.6 seconds more.
    shell.write(QStringLiteral("BEGIN;\nSELECT count(*) FROM brands;\n.system touch '%1'\n"
                               ".system sleep 0.6\nCOMMIT;\n.quit\n")
                    .arg(marker)
                    .toUtf8());
    shell.closeWriteChannel();
    // Without this wait the insert could be over before the shell had locked anything, and the
    // test would pass without having met a lock.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(marker); }, 10000));

    EXPECT_NO_THROW(test::await(
        db_->execute("INSERT INTO brands (id, name_ar, name_en) VALUES (1, 'a', 'b')")));
    EXPECT_EQ(test::await(db_->query("SELECT count(*) AS n FROM brands")).at(0)["n"], 1);
    // An exit code means something only once the process has ended, so the end is awaited first.
    ASSERT_TRUE(test::waitUntil([&] { return shell.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

// A read cut in parts: the parts run at the same time, each on a reader of
// its own, and the read counts only when every part ran to its end.
TEST_F(Worker, PartsOfAReadAsideRunAtOnceAndEachMustEnd) {
    test::await(db_->execute("INSERT INTO brands (id, name_ar, name_en) VALUES (1, 'a', 'b')"));
    // Each part waits for the other to have begun: parts run one after the
    // other would wait in vain.
    std::atomic<int> begun{0};
    std::atomic<int> brandsSeen{0};
    const auto part = [&begun, &brandsSeen](SQLite::Database& reader) {
        ++begun;
        // If the parts ran in turn, the first would wait for ever with begun at 1. The deadline
        // turns that into an exception, so the test fails instead of hanging.
        QDeadlineTimer deadline(10000 * test::timeScale());
        while (begun.load() < 2) {
            if (deadline.hasExpired()) throw std::runtime_error("the other part never began");
            QThread::msleep(1);
        }
        brandsSeen += reader.execAndGet("SELECT count(*) FROM brands").getInt();
    };
    EXPECT_TRUE(test::await(db_->readAsideAtOnce({part, part})));
    // One brand was saved and each part adds the count it read: 1 + 1 = 2. A reader that missed
    // the committed row would leave the sum short.
    EXPECT_EQ(brandsSeen.load(), 2);

    const auto fails = [](SQLite::Database&) { throw std::runtime_error("unreadable"); };
    const auto reads = [](SQLite::Database& reader) { reader.execAndGet("SELECT count(*) FROM brands"); };
    // The failing part is tried last and first, so the result cannot depend on which part is
    // looked at last. The exception does not reach the caller here; it only makes the answer
    // false.
    EXPECT_FALSE(test::await(db_->readAsideAtOnce({reads, fails})));
    EXPECT_FALSE(test::await(db_->readAsideAtOnce({fails, reads})));
}

}  // namespace dbtest
