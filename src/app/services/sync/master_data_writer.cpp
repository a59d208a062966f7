/*
 * Checks the answer that says how many rows each table has, and builds the names and SQL with
 * which a downloaded page is stored. Requested tables are first matched to the schema list, the
 * answer is then read against them, and a caller that needs every count asks for that separately.
 * An answer that cannot be taken is logged and ends in an exception: a general one for its overall
 * shape, one naming the table for a single count. The remaining functions derive id rules, column
 * order and insert text from the schemas and the open database.
 */
#include "app/services/sync/master_data_writer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/exceptions.h"
#include "app/data/database/schemas.h"
#include "helper/logging.h"

// The message is the general translated one; the technical detail is kept apart in `detail_`.
TableDownloadError::TableDownloadError(QString table, const QString& detail)
    : ApiExceptionMessage(t.main.somethingErrorTryAgain),
      table(std::move(table)),
      detail_(detail.toStdString()) {}

// `table` is copied into the base, not moved, because the same argument list also reads it for the
// text. The text puts received before announced, the reverse of the parameters: announced 120 and
// received 100 reads "100 of 120".
FewerRowsThanAnnounced::FewerRowsThanAnnounced(QString table, qint64 announced, qint64 received)
    : TableDownloadError(table, QStringLiteral("Fewer rows than announced for table %1: %2 of %3")
                                    .arg(table)
                                    .arg(received)
                                    .arg(announced)),
      announced(announced),
      received(received) {}

UnusableRowId::UnusableRowId(QString table)
    : TableDownloadError(table, QStringLiteral("Row without a usable id in table %1").arg(table)) {}

UnreadableTableCount::UnreadableTableCount(QString table, const QString& reason)
    : TableDownloadError(table, reason) {}

namespace master_data {

namespace {

const QString kMasterDataWriterSource = QStringLiteral("SyncRepository.initLoading");
constexpr int kMaxLoggedName = 80;

// The answer is a success but cannot be taken; only what was wrong is logged.
[[noreturn]] void malformedCounts(const QString& what) {
    qCWarning(logFor(kMasterDataWriterSource)).noquote() << QStringLiteral("Malformed counts answer: ") + what;
    throw ApiExceptionMessage(t.main.somethingErrorTryAgain);
}

// Why a kept count does not read, naming the table (our own constant), in
// the log and in the error.
[[noreturn]] void malformedCount(const QString& table, const Json& value) {
    QString why;
    // Runs only after countOf refused the value, so an integer that is not negative must be past
    // kMaxCount. The library's is_number_integer is also true for unsigned values, hence the extra
    // test.
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0)
        why = QStringLiteral("the count of table %1 is negative").arg(table);
    else if (value.is_number_integer())
        why = QStringLiteral("the count of table %1 is past %2").arg(table).arg(kMaxCount);
    else
        why = QStringLiteral("the count of table %1 is not an integer").arg(table);
    const QString text = QStringLiteral("Malformed counts answer: ") + why;
    qCWarning(logFor(kMasterDataWriterSource)).noquote() << text;
    throw UnreadableTableCount(table, text);
}

// Signed and unsigned values are compared in their own type, since a huge unsigned one read as
// signed could turn negative. 0 and kMaxCount itself are accepted; 3.0, "3" and true give nothing.
std::optional<qint64> countOf(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto n = value.get<std::int64_t>();
        if (n >= 0 && n <= kMaxCount) return n;
        return std::nullopt;
    }
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= std::uint64_t(kMaxCount)) return qint64(n);
    }
    return std::nullopt;
}

}  // namespace

// Keeps the caller's order, not the download order, and drops repeats. What is returned are the
// schema list's own strings; one unknown name throws for the whole list.
QStringList knownTables(const QStringList& tables) {
    const QStringList& order = Schemas::downloadOrder();
    QStringList known;
    for (const QString& table : tables) {
        const auto it = std::find(order.cbegin(), order.cend(), table);
        if (it == order.cend()) throw std::invalid_argument("Not a downloaded table");
        if (!known.contains(*it)) known.append(*it);
    }
    return known;
}

QString escapedForLog(const std::string& name) {
    QString text = dumpJsonText(Json(name));
    // The limit applies to the escaped text, so a longer name ends as 80 characters plus the
    // ellipsis, without its closing quote.
    if (text.size() > kMaxLoggedName) text = text.left(kMaxLoggedName) + QStringLiteral("…");
    return text;
}

CountsAnswer readCounts(const Json& data, const QStringList& requested) {
    if (!data.is_object()) malformedCounts(QStringLiteral("not an object"));
    const auto counters = data.find("counters");
    if (counters == data.end() || !counters->is_object())
        malformedCounts(QStringLiteral("\"counters\" is not an object"));
    const auto stamp = data.find("timestamp");
    std::optional<QDateTime> timestamp;
    if (stamp != data.end() && stamp->is_string())
        timestamp = parseIsoDateTime(QString::fromStdString(stamp->get<std::string>()));
    // A missing, non-string or unparsable timestamp all end here; the call does not return, so
    // `timestamp` holds a value below.
    if (!timestamp) malformedCounts(QStringLiteral("\"timestamp\" does not read"));

    CountsAnswer answer;
    answer.timestamp = *timestamp;
    // With a, b and c requested, {"a":5,"b":null,"x":1} gives a count of 5 for a, lists x as
    // ignored, and leaves b and c uncounted.
    for (auto it = counters->begin(); it != counters->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const auto known = std::find(requested.cbegin(), requested.cend(), key);
        const bool taken = known != requested.cend() &&
                           std::none_of(answer.tables.cbegin(), answer.tables.cend(),
                                        [&](const TableCount& c) { return c.table == *known; });
        if (!taken) {
            const QString shown = escapedForLog(it.key());
            if (!answer.ignored.contains(shown)) answer.ignored.append(shown);
            continue;
        }
        if (it.value().is_null()) continue;  // uncounted, as a table left out
        const auto count = countOf(it.value());
        // One unreadable count throws away the whole answer, including the counts already taken.
        if (!count) malformedCount(*known, it.value());
        // Our constant, never the answer's text.
        answer.tables.push_back(TableCount{*known, *count});
    }
    for (const QString& table : requested) {
        const bool counted = std::any_of(answer.tables.cbegin(), answer.tables.cend(),
                                         [&](const TableCount& c) { return c.table == table; });
        if (!counted) answer.uncounted.append(table);
    }
    return answer;
}

// Kept out of readCounts so that a partial answer can still be read. The error names just the
// first uncounted table, in requested order.
void requireEveryCount(const CountsAnswer& counts) {
    if (counts.uncounted.isEmpty()) return;
    const QString& table = counts.uncounted.front();
    qCWarning(logFor(kMasterDataWriterSource)).noquote()
        << QStringLiteral("Counts answer without a count for table: ") + table;
    throw UnreadableTableCount(table,
                               QStringLiteral("Counts answer without a count for table ") + table);
}

// Matches by prefix, so INTEGER PRIMARY KEY AUTOINCREMENT counts too, while a TEXT key gives an
// empty name, which PageColumns takes as no id check.
std::string requiredIdColumn(const QString& table) {
    const BaseSchema* schema = Schemas::byName(table);
    if (!schema) return {};
    for (const SchemaColumn& column : schema->columns())
        if (column.name == QLatin1String("id") &&
            column.type.simplified().startsWith(QLatin1String("INTEGER PRIMARY KEY")))
            return "id";
    return {};
}

// The first column declared as a primary key decides, whatever its type; an unknown table or one
// without such a column gives false.
bool keyedByCloudId(const QString& table) {
    const BaseSchema* schema = Schemas::byName(table);
    if (!schema) return false;
    for (const SchemaColumn& column : schema->columns())
        if (column.type.simplified().contains(QLatin1String("PRIMARY KEY")))
            return column.name == QLatin1String("id");
    return false;
}

// The result is already quoted and carries its schema prefix, so it must go into SQL as it is, as
// insertOrReplaceSql does with its target.
QString stagingName(const QString& table) {
    return QStringLiteral("temp.") + quoteIdentifier(QStringLiteral("stage_") + table);
}

std::vector<std::string> tableColumns(Tx& tx, const QString& table) {
    std::vector<std::string> columns;
    for (const Json& row :
         tx.query(QStringLiteral("PRAGMA table_info(") + quoteIdentifier(table) + u')')) {
        columns.push_back(row.at("name").get<std::string>());
    }
    // SQLite answers table_info for an unknown table with no rows instead of an error, so an empty
    // list is turned into one here.
    if (columns.empty()) throw DatabaseError("no such table: " + table.toStdString());
    return columns;
}

// `target` is inserted verbatim and must come quoted. Marks follow the order of `columns`, so
// values must be bound in that order; two columns give "(?, ?)". An empty list would give invalid
// SQL.
QString insertOrReplaceSql(const QString& target, const std::vector<std::string>& columns) {
    QString names;
    QString marks;
    for (const std::string& column : columns) {
        if (!names.isEmpty()) {
            names += QStringLiteral(", ");
            marks += QStringLiteral(", ");
        }
        names += quoteIdentifier(QString::fromStdString(column));
        marks += u'?';
    }
    return QStringLiteral("INSERT OR REPLACE INTO ") + target + QStringLiteral(" (") + names +
           QStringLiteral(") VALUES (") + marks + u')';
}

}  // namespace master_data
