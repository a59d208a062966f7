#pragma once

#include <QtGlobal>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// What one connection knows of the changes to its tables, for the data
// derived from them and kept in memory (the search copies): the connection's
// one update hook and its authorizer feed it, and each copy asks it whether
// it is still current.
//
// Two ways to follow the tables:
// - a stamp of some tables, which changes whenever their rows may have
//   changed: what is derived from them is made again when it moves;
// - a follower of one table's rows, which is told the key of every row this
//   connection writes there, and a mark of the whole file, which moves when
//   rows changed that no follower was told of (another connection's commit,
//   a change of the schema, rows the engine counted and the hook did not
//   report): while the mark holds, the rows told are every change.
//
// The hook reports every row of a table with rowids this connection writes:
// the authorizer keeps the engine from emptying such a table at once, which
// it would do without reporting the rows. It never reports the rows of a
// table without rowid (or of another schema), which no follower can follow:
// those a statement of the cache writes are set apart by measuring its run,
// so that a sale's tallies leave the mark alone. What any other statement
// changes unreported still moves it.
//
// Lives on the worker thread with the connection and is only touched by its
// jobs.
class ChangeTracker {
public:
    struct Stamp {
        quint64 writes = 0;
        qint64 schemaVersion = -1;
        qint64 dataVersion = -1;
        bool operator==(const Stamp&) const = default;
    };
    struct Mark {
        qint64 schemaVersion = -1;
        qint64 dataVersion = -1;
        // Rows the engine counts as changed that the hook did not report and
        // no statement's run set apart.
        qint64 unseen = 0;
        bool operator==(const Mark&) const = default;
    };

    // Watches `db` (its update hook and authorizer) until destroyed, which
    // must come before the connection closes.
    explicit ChangeTracker(sqlite3* db);
    ~ChangeTracker();
    ChangeTracker(const ChangeTracker&) = delete;
    ChangeTracker& operator=(const ChangeTracker&) = delete;

    // Where the tables named stand: it changes whenever their rows may have
    // changed, by any write of this connection (a whole-table DELETE
    // included), a change of the schema, or a commit of another connection
    // to the file.
    Stamp stamp(std::initializer_list<std::string_view> tables);
    // Where the file stands for the followers of rows.
    Mark mark();
    // The tables whose rows may have changed since the last call, by the
    // engine's names, for the notice sent after each job.
    std::vector<std::string> takeWritten();

    // The keys of the rows of one table (its name in any case) this
    // connection writes, gathered until taken. Only made and dropped on the
    // worker thread, before the tracker goes.
    class RowFollower {
    public:
        RowFollower(ChangeTracker& tracker, std::string_view table);
        ~RowFollower();
        RowFollower(const RowFollower&) = delete;
        RowFollower& operator=(const RowFollower&) = delete;

        // The keys written since the last take or clear, ascending.
        std::vector<qint64> take();
        void clear() { rows_.clear(); }
        bool empty() const { return rows_.empty(); }

    private:
        friend class ChangeTracker;
        ChangeTracker& tracker_;
        std::string table_;
        std::unordered_set<qint64> rows_;
    };

    // The statement cache's part: while a statement is compiled for it, the
    // main-schema tables it writes are gathered in `writes` rather than
    // counted; each run of it then counts them once, since the rows of a
    // table without rowid are never reported.
    void compiling(std::vector<std::string>* writes) { compiling_ = writes; }
    // Taken before a run of a cached statement, and handed back once it ran.
    struct RunStart {
        qint64 engine = 0;
        qint64 hooked = 0;
        qint64 setApart = 0;
    };
    RunStart statementStarts() const;
    // Its rows the hook did not report are in tables without rowid or of
    // another schema (its deletes were compiled row by row): set apart from
    // the mark.
    void statementRan(const std::vector<std::string>& writes, const RunStart& start);

private:
    // Names compared as the engine compares them: ASCII letters without case.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    struct Table {
        // Writes seen; only ever grows.
        quint64 writes = 0;
        // `writes` when last given by takeWritten.
        quint64 told = 0;
        std::vector<RowFollower*> followers;
    };

    using Tables = std::unordered_map<std::string, Table, NameHash, NameEqual>;

    Table& table(std::string_view name);
    // The table of a row the hook reports: a sale or a download writes a few
    // tables over and over, so the last few are tried first, by their exact
    // names as the engine gives them.
    Table& rowTable(const char* name);
    qint64 pragmaNumber(sqlite3_stmt* statement);
    static void onRowChange(void* context, int, const char* database, const char* table,
                            long long rowid);
    static int onCompile(void* context, int action, const char* first, const char*,
                         const char* database, const char*);

    sqlite3* db_;
    sqlite3_stmt* schemaVersion_ = nullptr;
    sqlite3_stmt* dataVersion_ = nullptr;
    Tables tables_;
    static constexpr std::size_t kRecentTables = 4;
    Tables::value_type* recentTables_[kRecentTables] = {};
    std::size_t nextRecent_ = 0;
    // Rows of the main schema the hook reported.
    qint64 hooked_ = 0;
    // Rows the engine counted in runs of cached statements that the hook
    // did not report.
    qint64 setApart_ = 0;
    // The action the authorizer was last asked about: a DROP TABLE asks
    // about a delete from the table next, which must not be ignored.
    int lastAction_ = 0;
    // Some table's writes moved since the last takeWritten.
    bool untold_ = false;
    std::vector<std::string>* compiling_ = nullptr;
};
