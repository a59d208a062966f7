// Where each connection the program opens keeps the engine's temporary
// tables: in memory (temp_store 2), never in files of their own.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/data/database/app_database.h"
#include "app/data/database/database_check.h"
#include "db_test_support.h"

namespace dbtest {

namespace {

constexpr int kTempStoreInMemory = 2;

int tempStoreOf(sqlite3* db) {
    sqlite3_stmt* read = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA temp_store", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW)
        value = sqlite3_column_int(read, 0);
    sqlite3_finalize(read);
    return value;
}

// The connections the program opens on paths of its own (the damage check,
// both connections of the support copy) are not handed out: every
// connection opened while this lives is traced, and the temporary store of
// the one running a statement that begins with a watched text is noted.
class TempStoreWatch {
public:
    explicit TempStoreWatch(std::vector<std::string> watched) {
        std::lock_guard hold(lock());
        state() = {std::move(watched), {}};
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&onOpen));
    }
    ~TempStoreWatch() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&onOpen)); }
    TempStoreWatch(const TempStoreWatch&) = delete;
    TempStoreWatch& operator=(const TempStoreWatch&) = delete;

    std::map<std::string, int> seen() const {
        std::lock_guard hold(lock());
        return state().seen;
    }

private:
    struct State {
        std::vector<std::string> watched;
        std::map<std::string, int> seen;
    };
    static std::mutex& lock() {
        static std::mutex made;
        return made;
    }
    static State& state() {
        static State made;
        return made;
    }
    static int onOpen(sqlite3* db, char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &onStatement, nullptr);
        return SQLITE_OK;
    }
    static int onStatement(unsigned, void*, void* statement, void*) {
        // The read below is a statement too.
        thread_local bool reading = false;
        if (reading) return 0;
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (!sql) return 0;
        std::lock_guard hold(lock());
        for (const std::string& text : state().watched) {
            if (std::strncmp(sql, text.c_str(), text.size()) != 0) continue;
            reading = true;
            state().seen[text] = tempStoreOf(sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement)));
            reading = false;
        }
        return 0;
    }
};

}  // namespace

TEST(TempStore, EveryConnectionOfTheProgramKeepsItInMemory) {
    DbFolder folder;
    const std::string check = "PRAGMA quick_check";
    const std::string copySource = "VACUUM INTO";
    const std::string copyCleared = "UPDATE config SET device_token";
    TempStoreWatch watch({check, copySource, copyCleared});
    std::shared_ptr<Database> db = folder.open();

    // The worker: also what sync-runner and lan-harness open through.
    EXPECT_EQ(test::await(db->run([](Tx& tx) { return tempStoreOf(tx.connection().getHandle()); })),
              kTempStoreInMemory);

    // The readers beside the worker, one at a time and in parts.
    std::atomic<int> aside{-1};
    ASSERT_TRUE(test::await(
        db->readAside([&aside](SQLite::Database& reader) { aside = tempStoreOf(reader.getHandle()); })));
    EXPECT_EQ(aside.load(), kTempStoreInMemory);
    std::atomic<int> inParts{-1};
    ASSERT_TRUE(test::await(db->readAsideAtOnce(
        {[&inParts](SQLite::Database& reader) { inParts = tempStoreOf(reader.getHandle()); }})));
    EXPECT_EQ(inParts.load(), kTempStoreInMemory);

    // The damage check and the support copy, on connections of their own.
    EXPECT_EQ(DatabaseCheck::runNow(folder.path()).outcome, DatabaseCheckReport::Outcome::whole);
    BackupFile backup = test::await(AppDatabase::exportBackupFile(db, folder.path()));
    const std::map<std::string, int> expected{
        {check, kTempStoreInMemory}, {copySource, kTempStoreInMemory}, {copyCleared, kTempStoreInMemory}};
    EXPECT_EQ(watch.seen(), expected);
}

// The engine's own count of its memory takes one lock for every allocation
// of every connection: the program, which never reads it, has it off before
// the first connection, so that readers side by side do not queue on it.
TEST(EngineMemoryCount, IsOffForEveryConnection) {
    DbFolder folder;
    std::shared_ptr<Database> db = folder.open();
    test::await(db->query(QStringLiteral("SELECT count(*) FROM sqlite_master")));
    sqlite3_int64 current = -1;
    sqlite3_int64 highest = -1;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0), SQLITE_OK);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(highest, 0);
}

}  // namespace dbtest
