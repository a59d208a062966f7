#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "app/data/database/change_tracker.h"
#include "helper/json.h"

namespace SQLite {
class Column;
class Database;
}
struct sqlite3_stmt;

// A failure reported by the SQLite engine, with the engine's own message
// ("UNIQUE constraint failed: clients.phone").
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, int code = 0, int extendedCode = 0)
        : std::runtime_error(message), code_(code), extendedCode_(extendedCode) {}
    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }

private:
    int code_;
    int extendedCode_;
};

// A row maps the column names the statement gives (aliases included), in
// order, to INTEGER → integer, REAL → real, TEXT → string, NULL → null.
using Rows = std::vector<Json>;
// Bound values: null, bool (1/0), integer, real, string; an object or array
// binds as its compact JSON text.
using Params = std::vector<Json>;

struct ExecResult {
    qint64 changes = 0;
    qint64 lastInsertId = 0;
};

// An identifier in double quotes, for statements we build. Identifiers come
// only from our schemas or PRAGMA table_info, never from outside input.
QString quoteIdentifier(const QString& identifier);

// A column of the current row as the rows of `Tx::query` hold it: integer,
// real, text, bytes (binary) or null.
Json readColumn(const SQLite::Column& column);

// What INSERT does with a row whose key is already stored.
enum class OnConflict { abort, replace, ignore };

// The synchronous calls a job makes on the worker thread. A job must never
// await the asynchronous calls of Database: it would wait behind itself.
class Tx {
public:
    struct Worker;
    explicit Tx(Worker& worker) : worker_(worker) {}

    Rows query(const QString& sql, const Params& params = {});
    // Hands each row to `visit` as it is read, so a caller that folds rows
    // holds one at a time rather than all of them.
    void forEachRow(const QString& sql, const Params& params,
                    const std::function<void(const Json&)>& visit);
    ExecResult execute(const QString& sql, const Params& params = {});
    // Builds the statement from the table's schema: a key that is not one of
    // its columns fails as the engine would.
    ExecResult insert(const QString& table, const Json& row,
                      OnConflict onConflict = OnConflict::abort);
    // Sets the given columns of the row whose `id` equals `id`.
    ExecResult update(const QString& table, const Json& changes, const Json& id);

    SQLite::Database& connection();
    // The worker's prepared statement for `sql`, kept for reuse, for a caller
    // that binds and steps it itself through the SQLite API (a bulk write).
    // The caller leaves it reset with its bindings cleared.
    sqlite3_stmt* statement(const std::string& sql);

    // What the connection knows of the changes to its tables, for what a
    // job derives from them and keeps for later jobs.
    ChangeTracker& changes();

    // What jobs keep between them on this connection, one slot per key; it
    // lives on the worker thread as long as the connection.
    std::shared_ptr<void>& kept(const std::string& key);

private:
    friend class Database;
    Worker& worker_;
};

// One SQLite connection on one worker thread. Every call queues its job at the
// moment of the call; jobs run first in, first out, and results come back on
// the caller's thread.
class Database {
public:
    // How long a statement waits for another connection's lock (a backup
    // tool, the sqlite3 shell, a second process) before it fails with
    // "database is locked".
    static constexpr int kBusyTimeoutMs = 5000;
    // The worker connection's page cache, in KiB.
    static constexpr int kPageCacheKiB = 16 * 1024;

    // Opens (creating when missing) the file on a new worker.
    static QCoro::Task<std::shared_ptr<Database>> open(QString path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QCoro::Task<Rows> query(QString sql, Params params = {});
    QCoro::Task<ExecResult> execute(QString sql, Params params = {});
    QCoro::Task<ExecResult> insert(QString table, Json row,
                                   OnConflict onConflict = OnConflict::abort);
    QCoro::Task<ExecResult> update(QString table, Json changes, Json id);

    // Runs job(Tx&) on the worker; its result or exception comes back to the
    // awaiting caller.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F&, Tx&>> run(F job);
    // As run, between BEGIN and COMMIT; any exception rolls everything back.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F&, Tx&>> transaction(F job);

    // Runs read(connection) on a read-only connection of its own to this
    // file, on a thread away from the worker, in one read transaction, so a
    // long read (a search copy of a year of orders) holds no job back. True
    // when it ran to the end; false when the file is not in write-ahead-log
    // mode (a reader there would hold back every write), cannot be opened,
    // or `read` threw.
    QCoro::Task<bool> readAside(std::function<void(SQLite::Database&)> read) const;
    // As readAside for a read a screen waits on, cut in parts that run at
    // once, each on a connection of its own, and apart from the warm-ups of
    // readAside, which it does not queue behind. Each part reads its own
    // snapshot: the caller makes sure the file did not change meanwhile.
    // True when every part ran to its end.
    QCoro::Task<bool> readAsideAtOnce(std::vector<std::function<void(SQLite::Database&)>> parts) const;

    QString path() const { return path_; }
    // Jobs run so far, so tests can show that an operation ran no query.
    qint64 jobsRun() const { return jobsRun_.load(); }

private:
    explicit Database(QString path);

    template <typename T>
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };

    // Queues the job; exceptions it throws land in *error, engine failures as
    // DatabaseError.
    QFuture<void> enqueue(std::function<void(Tx&)> job, std::exception_ptr* error);

    QString path_;
    QThreadPool pool_;
    std::unique_ptr<Tx::Worker> worker_;
    std::atomic<qint64> jobsRun_{0};
};

// Every connection the program opens to a file is made here, so that each
// gets the same settings: the engine's temporary tables and sorts (the kept
// category counts' triggers need one at every row they see) are kept in
// memory, not in a file the engine would open and remove for each of them.
// `flags` are SQLiteCpp's open flags; the busy wait is Database's.
SQLite::Database openConnection(const std::string& path, int flags);

namespace detail {
// Sends the notice of the tables written so far now, when called on the
// thread the notices go out on.
void noticeWritesHere();
}

template <typename F>
QCoro::Task<std::invoke_result_t<F&, Tx&>> Database::run(F job) {
    using T = std::invoke_result_t<F&, Tx&>;
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    // Shared so that the std::function stays copyable whatever the job holds.
    auto holder = std::make_shared<F>(std::move(job));
    auto outcome = std::make_shared<Outcome<Stored>>();
    // Queued now, before the caller gets the task, so call order is job order.
    QFuture<void> done = enqueue(
        [holder, outcome](Tx& tx) {
            if constexpr (std::is_void_v<T>) {
                (*holder)(tx);
            } else {
                outcome->value.emplace((*holder)(tx));
            }
        },
        &outcome->error);
    co_await done;
    // A job that ended before it was awaited goes on without passing
    // through the event loop, where its notice waits: the notice goes out
    // first, so the caller never acts on what was read before the write.
    detail::noticeWritesHere();
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

namespace detail {
void runInTransaction(Tx& tx, const std::function<void()>& body);
}

template <typename F>
QCoro::Task<std::invoke_result_t<F&, Tx&>> Database::transaction(F job) {
    using T = std::invoke_result_t<F&, Tx&>;
    return run([job = std::move(job)](Tx& tx) mutable -> T {
        if constexpr (std::is_void_v<T>) {
            detail::runInTransaction(tx, [&] { job(tx); });
        } else {
            std::optional<T> result;
            detail::runInTransaction(tx, [&] { result.emplace(job(tx)); });
            return std::move(*result);
        }
    });
}
