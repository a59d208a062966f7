#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/data/api/exceptions.h"
#include "app/data/database/database.h"
#include "app/models/table_count.h"
#include "helper/json.h"

// The readers of the download's counts answer and the names its pages are
// written by (the pages themselves: download_page.h).
// Table and column names in SQL come only from our schemas and from
// PRAGMA table_info, never from the answers; every value is bound.

// A downloaded table the download cannot take, named for the log and for
// whoever reads `what()` (sync-runner, support): the table (our own constant,
// never the answer's text) and what is wrong with it. Shows the generic error
// text, as every malformed answer does.
class TableDownloadError : public ApiExceptionMessage {
public:
    TableDownloadError(QString table, const QString& detail);
    const char* what() const noexcept override { return detail_.c_str(); }

    QString table;

private:
    std::string detail_;
};

// A table whose pages brought fewer rows than its count announced. The rows
// left out (or deleted at the cloud between the counts and the pages, or
// skipped as the pages shifted under them) would be missing while the
// download reports success: the download fails instead. `what()` names the
// table and both figures.
class FewerRowsThanAnnounced : public TableDownloadError {
public:
    FewerRowsThanAnnounced(QString table, qint64 announced, qint64 received);

    qint64 announced;
    qint64 received;
};

// A row of a table keyed by an id whose id is missing, null, not an integer
// or out of range (Parse::toIdOrNull). Stored, it would take an id of the
// engine's choosing, or that of another row it then replaces, while the
// download reports success: the download fails instead.
class UnusableRowId : public TableDownloadError {
public:
    explicit UnusableRowId(QString table);
};

// A requested table whose count in the counts answer is missing, null or not
// a whole number from 0 to master_data::kMaxCount. `what()` names the table
// and the reason, as the log does.
class UnreadableTableCount : public TableDownloadError {
public:
    UnreadableTableCount(QString table, const QString& reason);
};

namespace master_data {

// A count above this is no real table; a cloud that claims it is treated as
// a malformed answer rather than letting the totals run away.
inline constexpr qint64 kMaxCount = qint64(1) << 40;
// Pages one table may take beyond what its count announced (rows added at the
// cloud while the download runs), and pages of a table read without a count.
inline constexpr int kSparePages = 10;
inline constexpr int kMaxUncountedPages = 100000;

struct CountsAnswer {
    TableCounts tables;  // only requested known tables, in the answer's order
    QDateTime timestamp;
    // Keys dropped, escaped for the log, each once.
    QStringList ignored;
    // Requested tables the answer gives no count for (left out, or null), in
    // the order asked. Such a count reads as 0, which a full download must
    // never take as "empty the table".
    QStringList uncounted;
};

// Reads the counts answer's "data". Fails with ApiExceptionMessage (the
// generic text) on a "counters" that is not an object or a "timestamp" that
// does not read, and with UnreadableTableCount on a kept count that is
// neither null nor an integer in 0..kMaxCount. A null count is listed as
// uncounted, like a table left out.
CountsAnswer readCounts(const Json& data, const QStringList& requested);

// What the full and the incremental download require on top of readCounts:
// an explicit count for every requested table. Fails with
// UnreadableTableCount naming the first table left out.
void requireEveryCount(const CountsAnswer& counts);

// The tables of `tables` that are among the 22 downloaded ones, as our own
// constants, in the given order and once each. Throws std::invalid_argument
// on any other name.
QStringList knownTables(const QStringList& tables);

// A name from outside as the log may show it: JSON-escaped and bounded.
QString escapedForLog(const std::string& name);

// The column every downloaded row of the table must hold a usable id in
// (PageColumns): "id" for a table keyed by it (an INTEGER PRIMARY KEY), the
// empty text for one keyed otherwise (clients by phone, permissions by a
// text id). A missing or unusable id would be stored as one the engine picks,
// or replace the row holding it, and an employee's would go onto the
// documents of whoever signs in.
std::string requiredIdColumn(const QString& table);

// Whether the table keeps one row per cloud id (its primary key is "id"), so
// that the rows its staged copy holds are the distinct rows received. Clients
// are keyed by phone: two cloud clients sharing a phone (or both without one)
// are stored as one row, and only the distinct ids received tell a whole
// table from a repeated page.
bool keyedByCloudId(const QString& table);

// temp."stage_<table>", for one of our table names.
QString stagingName(const QString& table);

// Column names of a table, in table order, read with PRAGMA table_info.
std::vector<std::string> tableColumns(Tx& tx, const QString& table);

// One INSERT OR REPLACE into `target` (an SQL name we built) over `columns`.
QString insertOrReplaceSql(const QString& target, const std::vector<std::string>& columns);

}  // namespace master_data
