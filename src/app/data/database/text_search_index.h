#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/data/database/change_tracker.h"
#include "app/data/database/parts_at_once.h"

class Tx;
class TextSearchIndex;
struct sqlite3;

// Which table a search index copies and what of each row: the expressions a
// list tests with "LIKE '%text%'" (as the list writes them, e.g.
// "CAST(id AS TEXT)"), and the integer columns it filters on with "= ?".
// The table's key must be its rowid, named "id".
struct TextIndexShape {
    QString table;
    QStringList searched;
    QString branchColumn;
    QString sessionColumn;

    std::string key() const;
};

// The equality filters a search may add to its text.
struct TextIndexFilter {
    std::optional<qint64> branch;
    std::optional<qint64> session;
};

// A copy in memory of the searched texts of every row of one table, so that
// a "LIKE '%text%'" over a large document table reads a few megabytes of
// lower-cased text instead of walking an index of the whole table through
// the engine. It answers exactly what the engine's LIKE would (ASCII letters
// without case, "%" and "_" as wildcards, a value seen up to its first NUL),
// and keeps no state in the database file.
//
// Lives on the database worker and is only touched by its jobs. It follows
// its table's rows through the connection's ChangeTracker, and is built again
// when the tracker's mark moved: another connection changed the file, the
// schema changed, or this connection changed rows the tracker could not
// tell apart (see ChangeTracker).
class TextSearchIndex {
public:
    // Above this many bytes of copied text the index is not kept: the list
    // goes back to the engine's own search.
    static constexpr std::size_t kMaxTextBytes = 256u * 1024u * 1024u;

    // A copy that follows the rows of its table written on the connection of
    // `changes`.
    TextSearchIndex(TextIndexShape shape, ChangeTracker& changes);
    // A copy read aside, which follows nothing until its rows are adopted.
    explicit TextSearchIndex(TextIndexShape shape);

    const TextIndexShape& shape() const { return shape_; }

    // Keys of the rows whose searched expressions match `pattern` (a LIKE
    // pattern as bound, "%" + text + "%") and which pass `filter`, highest
    // key first. None when the index cannot answer this one exactly (a
    // pattern the engine would refuse as too long, a filter column holding
    // something other than integers, a table too large to copy): the caller
    // then asks the engine.
    std::optional<std::vector<qint64>> matching(Tx& tx, const std::string& pattern,
                                                const TextIndexFilter& filter);

    // Warming up away from the worker (prepareTextIndex). On the worker:
    // none when the copy is in place and current (or the table is known too
    // large); else notes where the table stands, so that a copy read after
    // this can be brought up to date, and gives the read's ticket.
    std::optional<quint64> beginAside(Tx& tx);
    // On any thread, on an index of its own that no job sees: reads the rows
    // whose key lies in [from, to] through `reader`, a connection of its own
    // to the same file. Parts read at once count their text together in
    // `textRead`, so that a table too large to copy stops every part.
    // `expectedRows` sets aside room (address space only) for that many.
    void readAside(sqlite3* reader, qint64 from, qint64 to, std::atomic<std::size_t>& textRead,
                   std::size_t expectedRows);
    // Takes the rows of `parts`, read aside, each part's keys above those of
    // the one before it, emptying them. The copying is shared among threads,
    // which also take the first touch of the new memory: on a virtual
    // machine that costs more than the copy.
    void joinAside(const std::vector<std::shared_ptr<TextSearchIndex>>& parts);
    // Where the keys of the table lie, on the worker: the parts a read aside
    // is cut into.
    static std::pair<qint64, qint64> keySpan(Tx& tx, const TextIndexShape& shape);
    // On the worker: takes the rows of `staged` (read after beginAside gave
    // `ticket`) and the changes this connection made since, when nothing it
    // cannot follow happened meanwhile (another connection's commit, a
    // change of the schema, a change the tracker could not tell, a build of
    // its own). Whether the copy is now in place.
    bool adoptAside(Tx& tx, quint64 ticket, TextSearchIndex&& staged);

    // What the copy holds now, for tests and the start-up log.
    std::size_t rowCount() const { return rows_.size(); }
    std::size_t textBytes() const { return text_.size(); }
    int builds() const { return builds_; }

private:
    // Made with Row{} (all zero); without initialisers, so that a joined
    // copy's rows are first written by the threads that fill them.
    struct Row {
        qint64 id;
        qint64 branch;
        qint64 session;
        std::uint32_t offset;
        std::uint32_t length;
        // Bit i: searched expression i is NULL.
        std::uint32_t nulls;
        std::uint8_t flags;
    };
    using Text = std::vector<char, Unwritten<char>>;
    enum RowFlag : std::uint8_t {
        kBranchIsInteger = 1,
        kSessionIsInteger = 2,
        // A value that is not valid UTF-8: matched through the engine's own
        // pattern compare, which reads characters, not bytes.
        kNeedsEngineCompare = 4,
        // Neither an integer nor NULL (text, a real): "= ?" is the engine's
        // to judge, by the column's affinity.
        kBranchIsOdd = 8,
        kSessionIsOdd = 16,
    };

    bool fresh(Tx& tx);
    bool rebuild(Tx& tx);
    // Reads every row from `db` into this (emptied) copy; false when the
    // text grew past kMaxTextBytes, with the copy emptied again.
    bool readAll(sqlite3* db, qint64 from = std::numeric_limits<qint64>::min(),
                 qint64 to = std::numeric_limits<qint64>::max(),
                 std::atomic<std::size_t>* textRead = nullptr, std::size_t expectedRows = 0);
    void applyChanged(Tx& tx);
    Row readRow(const void* statement);
    void put(const Row& row);
    void remove(qint64 id);
    void compactIfWasteful();
    bool rowMatches(const Row& row, const std::string& loweredPattern, const std::string& needle,
                    bool plainNeedle) const;
    QString selectList() const;

    TextIndexShape shape_;
    std::vector<Row, Unwritten<Row>> rows_;  // by id, ascending
    Text text_;  // each row's values, lower-cased, each ending in a NUL
    std::size_t wasted_ = 0;
    // The keys of the rows written since the copy last agreed with the
    // table, and where the file stood then.
    std::unique_ptr<ChangeTracker::RowFollower> written_;
    ChangeTracker::Mark synced_;
    bool built_ = false;
    bool tooLarge_ = false;
    qint64 oddBranches_ = 0;
    qint64 oddSessions_ = 0;
    int builds_ = 0;
    // Where the table stood when the pending read aside was asked for.
    quint64 asideTicket_ = 0;
    quint64 lastTicket_ = 0;
    ChangeTracker::Mark asideMark_;
};

class Database;

// Builds the copy of `shape` on the connection of `db` without holding its
// worker: the rows are read on a connection of their own (Database::
// readAside) and handed over in a short job, with the rows written
// meanwhile. True when the copy is in place; false when it could not be
// made so (the first search then builds it, as without this). Holds the
// database only while its own jobs wait.
QCoro::Task<bool> prepareTextIndex(std::weak_ptr<Database> db, TextIndexShape shape);
// Ends when the warm-up (prepareTextIndex) of `shape` under way on `db`
// ends, at once when none is: a search typed meanwhile then finds the copy
// made rather than making it again on the worker.
QCoro::Task<> textIndexWarmedUp(const Database* db, const TextIndexShape& shape);

// The connection's copy of the table described by `shape`, made (not yet
// filled) on the first call for that shape and kept with the connection
// (Tx::kept); only within a job of the connection's worker.
TextSearchIndex& textIndexOf(Tx& tx, const TextIndexShape& shape);
