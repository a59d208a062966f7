#include "app/data/database/database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "app/data/database/database_workers.h"
#include "app/data/database/raw_statement.h"
#include "app/data/database/schemas.h"
#include "app/data/database/table_changes.h"
#include "helper/async.h"

namespace {

// Distinct statement texts are few (ours are fixed); the bound only matters
// if a caller builds texts with varying lengths.
constexpr std::size_t kStatementCacheLimit = 512;

DatabaseError toDatabaseError(const SQLite::Exception& e) {
    return DatabaseError(e.what(), e.getErrorCode(), e.getExtendedErrorCode());
}

// Runs a Tx call, turning SQLiteCpp exceptions into DatabaseError so that
// jobs and callers see one error type for engine failures.
template <typename F>
auto engineCall(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const SQLite::Exception& e) {
        throw toDatabaseError(e);
    }
}

std::string quoted(const QString& identifier) {
    return quoteIdentifier(identifier).toStdString();
}

void bindValue(SQLite::Statement& statement, int index, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: statement.bind(index); break;
        case Json::value_t::boolean: statement.bind(index, value.get<bool>() ? 1 : 0); break;
        case Json::value_t::number_integer:
            statement.bind(index, static_cast<int64_t>(value.get<int64_t>()));
            break;
        case Json::value_t::number_unsigned: {
            const auto u = value.get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                statement.bind(index, static_cast<int64_t>(u));
            else
                statement.bind(index, static_cast<double>(u));
            break;
        }
        case Json::value_t::number_float: statement.bind(index, value.get<double>()); break;
        case Json::value_t::string:
            // The value outlives the step; bindings are cleared right after it.
            statement.bindNoCopy(index, value.get_ref<const std::string&>());
            break;
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            statement.bind(index, bytes.data(), static_cast<int>(bytes.size()));
            break;
        }
        case Json::value_t::object:
        case Json::value_t::array: statement.bind(index, dumpJson(value)); break;
    }
}

}  // namespace

void bindParams(SQLite::Statement& statement, const Params& params) {
    int index = 1;
    for (const Json& value : params) bindValue(statement, index++, value);
}

Json readColumn(const SQLite::Column& column) {
    switch (column.getType()) {
        case SQLITE_INTEGER: return Json(static_cast<int64_t>(column.getInt64()));
        case SQLITE_FLOAT: return Json(column.getDouble());
        case SQLITE_TEXT: return Json(column.getString());
        case SQLITE_BLOB: {
            const auto* data = static_cast<const std::uint8_t*>(column.getBlob());
            return Json::binary(std::vector<std::uint8_t>(data, data + column.getBytes()));
        }
        default: return Json();
    }
}

// Before the engine's first use in the process (it refuses afterwards): the
// engine counts every allocation under one lock for all connections unless
// told not to, and readers side by side (the parts of a search copy, the
// dashboard's three) then spent most of their opening waiting on it. No
// part of the program reads those counts.
[[maybe_unused]] const int kEngineMemoryUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

SQLite::Database openConnection(const std::string& path, int flags) {
    SQLite::Database db(path, flags, Database::kBusyTimeoutMs);
    db.exec("PRAGMA temp_store = MEMORY");
    return db;
}

QString quoteIdentifier(const QString& identifier) {
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Lives on the worker thread: the connection and its prepared statements are
// only ever touched by jobs.
struct Tx::Worker {
    std::unique_ptr<SQLite::Database> db;
    // Fed by the connection's update hook and authorizer; declared after db
    // so that it lets the connection go before it closes.
    std::unique_ptr<ChangeTracker> changes;
    struct Cached {
        std::unique_ptr<SQLite::Statement> statement;
        // Main-schema tables the statement writes, as the engine named them
        // while compiling it: the rows of a table without rowid are never
        // reported, so each run of it counts here.
        std::vector<std::string> writes;
    };
    // Declared after db so that statements are finalised before it closes.
    std::unordered_map<std::string, Cached> statements;
    // Statements bound and stepped by callers through the SQLite API.
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, Finalize>> rawStatements;
    // Row shape (rule, table, keys) → INSERT text, so repeated inserts of one
    // shape skip validation and text building.
    std::unordered_map<std::string, std::string> insertTexts;
    // Declared after changes: what is kept may follow its rows, and goes
    // first.
    std::unordered_map<std::string, std::shared_ptr<void>> kept;

    Cached& prepare(const std::string& sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) return it->second;
        if (!db || !changes) throw DatabaseError("database is not open");
        Cached made;
        changes->compiling(&made.writes);
        try {
            made.statement = std::make_unique<SQLite::Statement>(*db, sql);
        } catch (...) {
            changes->compiling(nullptr);
            throw;
        }
        changes->compiling(nullptr);
        if (statements.size() >= kStatementCacheLimit) statements.clear();
        return statements.emplace(sql, std::move(made)).first->second;
    }

    // Prepares (or reuses) the statement, binds the values in order and hands
    // it to `use`; the statement is reset afterwards whatever happens, so that
    // no half-run statement holds a lock.
    template <typename Values, typename F>
    auto withStatement(const std::string& sql, const Values& values, F&& use) {
        Cached& cached = prepare(sql);
        SQLite::Statement& statement = *cached.statement;
        struct Reset {
            Worker& worker;
            Cached& cached;
            ChangeTracker::RunStart start;
            ~Reset() {
                cached.statement->tryReset();
                try {
                    cached.statement->clearBindings();
                } catch (...) {
                }
                worker.changes->statementRan(cached.writes, start);
            }
        } reset{*this, cached, changes->statementStarts()};
        int index = 1;
        for (const Json& value : values) bindValue(statement, index++, value);
        return use(statement);
    }

    template <typename Values>
    ExecResult run(const std::string& sql, const Values& values) {
        return withStatement(sql, values, [this](SQLite::Statement& statement) {
            sqlite3* handle = db->getHandle();
            const auto before = sqlite3_total_changes64(handle);
            while (statement.executeStep()) {
            }
            return ExecResult{sqlite3_total_changes64(handle) - before,
                              sqlite3_last_insert_rowid(handle)};
        });
    }
};

Rows Tx::query(const QString& sql, const Params& params) {
    return engineCall([&] {
        return worker_.withStatement(sql.toStdString(), params, [](SQLite::Statement& statement) {
            Rows rows;
            const int count = statement.getColumnCount();
            std::vector<std::string> names;
            names.reserve(count);
            for (int i = 0; i < count; ++i) names.emplace_back(statement.getColumnName(i));
            while (statement.executeStep()) {
                Json row = Json::object();
                for (int i = 0; i < count; ++i) row[names[i]] = readColumn(statement.getColumn(i));
                rows.push_back(std::move(row));
            }
            return rows;
        });
    });
}

void Tx::forEachRow(const QString& sql, const Params& params,
                    const std::function<void(const Json&)>& visit) {
    engineCall([&] {
        return worker_.withStatement(sql.toStdString(), params, [&](SQLite::Statement& statement) {
            const int count = statement.getColumnCount();
            std::vector<std::string> names;
            names.reserve(count);
            for (int i = 0; i < count; ++i) names.emplace_back(statement.getColumnName(i));
            Json row = Json::object();
            while (statement.executeStep()) {
                for (int i = 0; i < count; ++i) row[names[i]] = readColumn(statement.getColumn(i));
                visit(row);
            }
            return 0;
        });
    });
}

ExecResult Tx::execute(const QString& sql, const Params& params) {
    return engineCall([&] { return worker_.run(sql.toStdString(), params); });
}

ExecResult Tx::insert(const QString& table, const Json& row, OnConflict onConflict) {
    if (!row.is_object()) throw DatabaseError("a row to insert must be an object");
    std::string shape;
    shape.reserve(256);
    shape += static_cast<char>('0' + static_cast<int>(onConflict));
    shape += table.toStdString();
    for (auto it = row.begin(); it != row.end(); ++it) {
        shape += '\0';
        shape += it.key();
    }
    auto text = worker_.insertTexts.find(shape);
    if (text == worker_.insertTexts.end()) {
        const BaseSchema* schema = Schemas::byName(table);
        if (!schema) throw DatabaseError("no such table: " + table.toStdString());
        std::string columns;
        std::string marks;
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            if (!schema->hasColumn(name))
                throw DatabaseError("table " + table.toStdString() + " has no column named " +
                                    it.key());
            if (!columns.empty()) {
                columns += ", ";
                marks += ", ";
            }
            columns += quoted(name);
            marks += '?';
        }
        static const char* const verbs[] = {"INSERT INTO ", "INSERT OR REPLACE INTO ",
                                            "INSERT OR IGNORE INTO "};
        std::string sql = verbs[static_cast<int>(onConflict)] + quoted(table);
        sql += columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + marks + ")";
        if (worker_.insertTexts.size() >= kStatementCacheLimit) worker_.insertTexts.clear();
        text = worker_.insertTexts.emplace(std::move(shape), std::move(sql)).first;
    }
    // Iterating an object yields its values in key order.
    return engineCall([&] { return worker_.run(text->second, row); });
}

ExecResult Tx::update(const QString& table, const Json& changes, const Json& id) {
    if (!changes.is_object()) throw DatabaseError("the changes of an update must be an object");
    const BaseSchema* schema = Schemas::byName(table);
    if (!schema) throw DatabaseError("no such table: " + table.toStdString());
    if (!schema->hasColumn(QStringLiteral("id"))) throw DatabaseError("no such column: id");
    if (changes.empty()) return {};
    std::string sets;
    Params values;
    values.reserve(changes.size() + 1);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        if (!schema->hasColumn(name)) throw DatabaseError("no such column: " + it.key());
        if (!sets.empty()) sets += ", ";
        sets += quoted(name) + " = ?";
        values.push_back(it.value());
    }
    values.push_back(id);
    const std::string sql = "UPDATE " + quoted(table) + " SET " + sets + " WHERE \"id\" = ?";
    return engineCall([&] { return worker_.run(sql, values); });
}

ChangeTracker& Tx::changes() {
    if (!worker_.changes) throw DatabaseError("database is not open");
    return *worker_.changes;
}

std::shared_ptr<void>& Tx::kept(const std::string& key) {
    return worker_.kept[key];
}

SQLite::Database& Tx::connection() {
    if (!worker_.db) throw DatabaseError("database is not open");
    return *worker_.db;
}

sqlite3_stmt* Tx::statement(const std::string& sql) {
    auto it = worker_.rawStatements.find(sql);
    if (it != worker_.rawStatements.end()) return it->second.get();
    sqlite3* handle = connection().getHandle();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(handle, sql.c_str(), int(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw DatabaseError(sqlite3_errmsg(handle), rc, sqlite3_extended_errcode(handle));
    }
    if (worker_.rawStatements.size() >= kStatementCacheLimit) worker_.rawStatements.clear();
    return worker_.rawStatements.emplace(sql, statement).first->second.get();
}

void detail::noticeWritesHere() {
    TableChanges::deliverHere();
}

void detail::runInTransaction(Tx& tx, const std::function<void()>& body) {
    engineCall([&] {
        SQLite::Transaction transaction(tx.connection());
        body();
        transaction.commit();
    });
}

namespace {

// Every handle alive, for the program's end to wait on. Never destroyed: a
// handle held by another static (a finished open's future) goes after the
// statics of this file, and must still find the set.
std::mutex& liveDatabasesGuard() {
    static auto* guard = new std::mutex;
    return *guard;
}

std::set<QThreadPool*>& liveDatabases() {
    static auto* live = new std::set<QThreadPool*>;
    return *live;
}

}  // namespace

Database::Database(QString path) : path_(std::move(path)), worker_(std::make_unique<Tx::Worker>()) {
    // One thread that never expires: the connection is made on it and must
    // never change thread.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
    const std::lock_guard<std::mutex> lock(liveDatabasesGuard());
    liveDatabases().insert(&pool_);
}

bool waitForAllDatabaseWorkers(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    const std::lock_guard<std::mutex> lock(liveDatabasesGuard());
    bool done = true;
    for (QThreadPool* worker : liveDatabases())
        done = worker->waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime()))) &&
               done;
    return done;
}

Database::~Database() {
    {
        const std::lock_guard<std::mutex> lock(liveDatabasesGuard());
        liveDatabases().erase(&pool_);
    }
    // Closed on the thread that opened it, after every queued job.
    pool_.start([worker = worker_.get()] {
        worker->kept.clear();
        worker->statements.clear();
        worker->rawStatements.clear();
        worker->changes.reset();
        worker->db.reset();
    });
    pool_.waitForDone();
}

QCoro::Task<std::shared_ptr<Database>> Database::open(QString path) {
    std::shared_ptr<Database> db(new Database(path));
    // Named, not a temporary inside co_await: g++ 12 destroys such a lambda
    // twice, and its captured QString with it.
    auto connect = [path](Tx& tx) {
        engineCall([&] {
            // The connection is only ever used by the worker's jobs, one at
            // a time: it needs no lock of its own, which the engine would
            // otherwise take at every value a statement hands over.
            tx.worker_.db = std::make_unique<SQLite::Database>(openConnection(
                path.toStdString(),
                SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX));
            // The engine's 2 MB of pages held less than the catalogue's two
            // look-up indexes: a count of the products (on every patch of
            // the search index) read each page from the file again.
            tx.worker_.db->exec("PRAGMA cache_size = " + std::to_string(-kPageCacheKiB));
            tx.worker_.changes = std::make_unique<ChangeTracker>(tx.worker_.db->getHandle());
        });
    };
    co_await db->run(std::move(connect));
    co_return db;
}

namespace {

// One reader at a time: the copies it reads are warm-ups, never waited on by
// a sale, and two at once would only share the same processor.
QThreadPool& asidePool() {
    static QThreadPool* pool = newOneThreadPool();
    return *pool;
}

// The parts of a read someone waits on, each on a thread of its own, as
// many at once as the processor runs: at least two, which the reads cut in
// parts have (the home dashboard reads three at once).
QThreadPool& partsPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}

bool readOneSnapshot(const QString& path, const std::function<void(SQLite::Database&)>& read) {
    try {
        // Only this thread uses the connection: the engine's own locks
        // around every call would cost a walk of the products a quarter of
        // its time.
        SQLite::Database reader =
            openConnection(path.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        // One snapshot for every statement of the read.
        SQLite::Transaction snapshot(reader);
        if (reader.execAndGet("PRAGMA journal_mode").getString() != "wal") return false;
        read(reader);
        snapshot.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

QCoro::Task<bool> Database::readAside(std::function<void(SQLite::Database&)> read) const {
    QFuture<bool> done = QtConcurrent::run(
        &asidePool(), [path = path_, read = std::move(read)] { return readOneSnapshot(path, read); });
    co_return co_await done;
}

QCoro::Task<bool> Database::readAsideAtOnce(
    std::vector<std::function<void(SQLite::Database&)>> parts) const {
    std::vector<QFuture<bool>> running;
    running.reserve(parts.size());
    for (auto& part : parts)
        running.push_back(QtConcurrent::run(
            &partsPool(), [path = path_, part = std::move(part)] { return readOneSnapshot(path, part); }));
    bool all = true;
    for (QFuture<bool>& part : running) {
        const bool ran = co_await part;
        all = all && ran;
    }
    co_return all;
}

QFuture<void> Database::enqueue(std::function<void(Tx&)> job, std::exception_ptr* error) {
    return QtConcurrent::run(&pool_, [this, job = std::move(job), error] {
        Tx tx(*worker_);
        try {
            job(tx);
        } catch (const SQLite::Exception& e) {
            *error = std::make_exception_ptr(toDatabaseError(e));
        } catch (...) {
            *error = std::current_exception();
        }
        // Before the job's caller resumes, so the notice is never later than
        // what it tells of.
        if (worker_->changes) {
            const std::vector<std::string> written = worker_->changes->takeWritten();
            if (!written.empty()) {
                QStringList tables;
                tables.reserve(qsizetype(written.size()));
                for (const std::string& name : written) tables.append(QString::fromStdString(name));
                TableChanges::post(std::move(tables));
            }
        }
        ++jobsRun_;
    });
}

QCoro::Task<Rows> Database::query(QString sql, Params params) {
    return run([sql = std::move(sql), params = std::move(params)](Tx& tx) {
        return tx.query(sql, params);
    });
}

QCoro::Task<ExecResult> Database::execute(QString sql, Params params) {
    return run([sql = std::move(sql), params = std::move(params)](Tx& tx) {
        return tx.execute(sql, params);
    });
}

QCoro::Task<ExecResult> Database::insert(QString table, Json row, OnConflict onConflict) {
    return run([table = std::move(table), row = std::move(row), onConflict](Tx& tx) {
        return tx.insert(table, row, onConflict);
    });
}

QCoro::Task<ExecResult> Database::update(QString table, Json changes, Json id) {
    return run([table = std::move(table), changes = std::move(changes),
                id = std::move(id)](Tx& tx) { return tx.update(table, changes, id); });
}
