#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/database/app_database.h"
#include "support/test_helpers.h"

#include "support/log_capture.h"

namespace dbtest {

// Records every log line ("category: message") while it lives; lines come
// from the worker thread too.
using LogCapture = test::LogCapture;

// One row of PRAGMA table_info.
struct ColumnInfo {
    int cid;
    std::string name;
    std::string type;
    int notnull;
    std::optional<std::string> dflt;
    int pk;
    bool operator==(const ColumnInfo&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ColumnInfo& c);

// Looks at a database file through a connection of its own, as an outside
// tool would.
class FileView {
public:
    explicit FileView(const QString& path, bool writable = false);
    std::vector<ColumnInfo> tableInfo(const std::string& table);
    std::optional<std::string> storedSql(const std::string& table);
    std::vector<std::string> strings(const std::string& sql);
    long long scalar(const std::string& sql);
    int userVersion() { return static_cast<int>(scalar("PRAGMA user_version")); }
    // Every table's name and stored text, for before/after comparisons.
    std::vector<std::string> masterDump();
    SQLite::Database& db() { return db_; }

private:
    SQLite::Database db_;
};

// A table of an old layout: columns by name and type text.
struct FixtureTable {
    std::string name;
    std::vector<std::pair<std::string, std::string>> columns;
    std::string constraint;

    bool has(const std::string& column) const;
    void drop(const std::string& column);
    void add(const std::string& column, const std::string& type);
    void setType(const std::string& column, const std::string& type);
    // Moves a column to the end, so copies by position would go wrong.
    void moveLast(const std::string& column);
};

// The layout of a file at `version`: the reference layout less what every
// step above that version brought.
struct FixtureLayout {
    int version = AppDatabase::kVersion;
    std::vector<FixtureTable> tables;

    FixtureTable* find(const std::string& name);
    FixtureTable& at(const std::string& name);
    void remove(const std::string& name);
};
FixtureLayout layoutAt(int version);
// Writes the layout into a new file with its user version.
void writeFixture(const QString& path, const FixtureLayout& layout);

// A temporary folder with the program's database file path inside.
struct DbFolder {
    test::TempDir dir;
    QString path() const { return dir.file(QStringLiteral("app_database.db")); }
    std::shared_ptr<Database> open() const { return test::await(AppDatabase::openAt(path())); }
};

}  // namespace dbtest
