#include "app/data/database/change_tracker.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "app/data/database/database.h"

namespace {

char trackerFoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[noreturn]] void trackerFailed(sqlite3* db) {
    throw DatabaseError(sqlite3_errmsg(db), sqlite3_errcode(db), sqlite3_extended_errcode(db));
}

sqlite3_stmt* trackerStatement(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        trackerFailed(db);
    }
    return statement;
}

}  // namespace

std::size_t ChangeTracker::NameHash::operator()(std::string_view name) const {
    // FNV-1a over the folded bytes: names are short and this runs for every
    // row written.
    std::size_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(trackerFoldAscii(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool ChangeTracker::NameEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (trackerFoldAscii(a[i]) != trackerFoldAscii(b[i])) return false;
    return true;
}

ChangeTracker::ChangeTracker(sqlite3* db) : db_(db) {
    try {
        schemaVersion_ = trackerStatement(db_, "PRAGMA main.schema_version");
        dataVersion_ = trackerStatement(db_, "PRAGMA main.data_version");
    } catch (...) {
        sqlite3_finalize(schemaVersion_);
        throw;
    }
    sqlite3_update_hook(db_, &ChangeTracker::onRowChange, this);
    sqlite3_set_authorizer(db_, &ChangeTracker::onCompile, this);
}

ChangeTracker::~ChangeTracker() {
    sqlite3_update_hook(db_, nullptr, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    sqlite3_finalize(schemaVersion_);
    sqlite3_finalize(dataVersion_);
}

ChangeTracker::Table& ChangeTracker::table(std::string_view name) {
    auto it = tables_.find(name);
    if (it == tables_.end()) it = tables_.emplace(std::string(name), Table{}).first;
    return it->second;
}

ChangeTracker::Table& ChangeTracker::rowTable(const char* name) {
    for (Tables::value_type* recent : recentTables_)
        if (recent && std::strcmp(name, recent->first.c_str()) == 0) return recent->second;
    auto it = tables_.find(std::string_view(name));
    if (it == tables_.end()) it = tables_.emplace(std::string(name), Table{}).first;
    // Entries are never removed, so the pointers stay good.
    recentTables_[nextRecent_] = &*it;
    nextRecent_ = (nextRecent_ + 1) % kRecentTables;
    return it->second;
}

qint64 ChangeTracker::pragmaNumber(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    const qint64 value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) trackerFailed(db_);
    return value;
}

ChangeTracker::Stamp ChangeTracker::stamp(std::initializer_list<std::string_view> tables) {
    Stamp stamp;
    for (std::string_view name : tables) {
        const auto it = tables_.find(name);
        if (it != tables_.end()) stamp.writes += it->second.writes;
    }
    stamp.schemaVersion = pragmaNumber(schemaVersion_);
    stamp.dataVersion = pragmaNumber(dataVersion_);
    return stamp;
}

ChangeTracker::Mark ChangeTracker::mark() {
    Mark mark;
    mark.schemaVersion = pragmaNumber(schemaVersion_);
    mark.dataVersion = pragmaNumber(dataVersion_);
    // Every row change of this connection to a table with rowids goes
    // through the update hook: when the changes the engine counts and those
    // the hook reported or a cached statement's run set apart part, some
    // went by unseen.
    mark.unseen = sqlite3_total_changes64(db_) - hooked_ - setApart_;
    return mark;
}

std::vector<std::string> ChangeTracker::takeWritten() {
    std::vector<std::string> written;
    if (!untold_) return written;
    untold_ = false;
    for (auto& [name, table] : tables_) {
        if (table.writes == table.told) continue;
        table.told = table.writes;
        written.push_back(name);
    }
    return written;
}

ChangeTracker::RunStart ChangeTracker::statementStarts() const {
    return {sqlite3_total_changes64(db_), hooked_, setApart_};
}

void ChangeTracker::statementRan(const std::vector<std::string>& writes, const RunStart& start) {
    for (const std::string& name : writes) ++table(name).writes;
    if (!writes.empty()) untold_ = true;
    // Statements run inside this one (by a caller reading its rows) set
    // their own apart.
    const qint64 unreported = (sqlite3_total_changes64(db_) - start.engine) -
                              (hooked_ - start.hooked) - (setApart_ - start.setApart);
    if (unreported > 0) setApart_ += unreported;
}

void ChangeTracker::onRowChange(void* context, int, const char* database, const char* name,
                                long long rowid) {
    if (!database || !name || std::strcmp(database, "main") != 0) return;
    auto* tracker = static_cast<ChangeTracker*>(context);
    ++tracker->hooked_;
    tracker->untold_ = true;
    Table& table = tracker->rowTable(name);
    ++table.writes;
    for (RowFollower* follower : table.followers) follower->rows_.insert(rowid);
}

// Never refuses anything: it notes which tables a statement writes, and has
// every delete from a table of the main schema done row by row, so that the
// hook reports each row (the engine empties a table at once for a DELETE
// without a condition, reporting none). A DROP TABLE asks about a delete
// from the table it drops after the drop itself: that one is let be, or the
// drop would silently do nothing, as for the schema's own tables.
int ChangeTracker::onCompile(void* context, int action, const char* first, const char*,
                             const char* database, const char*) {
    auto* tracker = static_cast<ChangeTracker*>(context);
    const int before = tracker->lastAction_;
    tracker->lastAction_ = action;
    const bool writes =
        action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE;
    if (!writes || !first || !database || std::strcmp(database, "main") != 0) return SQLITE_OK;
    const bool dropping = before == SQLITE_DROP_TABLE || before == SQLITE_DROP_VIEW ||
                          before == SQLITE_DROP_VTABLE || before == SQLITE_DROP_TEMP_TABLE ||
                          before == SQLITE_DROP_TEMP_VIEW;
    const bool rowByRow = action == SQLITE_DELETE && !dropping &&
                          sqlite3_strnicmp(first, "sqlite_", 7) != 0;
    if (tracker->compiling_) {
        auto& list = *tracker->compiling_;
        if (std::find(list.begin(), list.end(), first) == list.end()) list.emplace_back(first);
    } else {
        // Compiled outside the cache, or again after a schema change:
        // counted now, before it can run.
        ++tracker->table(first).writes;
        tracker->untold_ = true;
    }
    // The delete still runs, each row through the hook.
    return rowByRow ? SQLITE_IGNORE : SQLITE_OK;
}

ChangeTracker::RowFollower::RowFollower(ChangeTracker& tracker, std::string_view table)
    : tracker_(tracker), table_(table) {
    tracker_.table(table_).followers.push_back(this);
}

ChangeTracker::RowFollower::~RowFollower() {
    auto& followers = tracker_.table(table_).followers;
    followers.erase(std::remove(followers.begin(), followers.end(), this), followers.end());
}

std::vector<qint64> ChangeTracker::RowFollower::take() {
    std::vector<qint64> ids(rows_.begin(), rows_.end());
    rows_.clear();
    std::sort(ids.begin(), ids.end());
    return ids;
}
