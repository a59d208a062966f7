/*
 * Builds and runs the SQL that the document services share. Conditions collects WHERE parts and
 * their values in step, and fetchPage turns them into a count and a page read within one job.
 * Other functions save a row with its code, follow which item lines are uploaded, and change
 * single rows. Table and column names are pasted into the SQL while row values are bound, so
 * callers must pass fixed names and keep values in marker order. Functions that take a Tx work
 * inside the caller's job; those that take the database start their own.
 */
#include "app/services/local/document_service_helpers.h"

#include <QSet>
#include <stdexcept>
#include <string>

#include "app/core/utils/document_code.h"
#include "app/data/database/schemas.h"
#include "app/services/local/local_service_helpers.h"
#include "helper/dates.h"
#include "helper/parse.h"

namespace docs {

qint64 pageCount(qint64 count, PageCountRule rule) {
    // Rounds up: 21 rows give (21 + 9) / 10 = 3 pages and 20 rows give 2. No rows give 0, which
    // atLeastOne lifts to 1.
    const qint64 pages = (count + kPageSize - 1) / kPageSize;
    if (rule == PageCountRule::atLeastOne) return std::max<qint64>(pages, 1);
    return pages;
}

Conditions& Conditions::add(const QString& sql, const Params& params) {
    parts_ << sql;
    // The values are appended in the same order as the parts, and where() keeps that order, so
    // each marker meets its own value. A part must bring exactly as many values as it has markers.
    params_.insert(params_.end(), params.begin(), params.end());
    return *this;
}

Conditions& Conditions::addSearch(const QStringList& columns, const QString& text) {
    QStringList tests;
    const Json pattern = likeAnywhere(text);
    Params params;
    for (const QString& column : columns) {
        tests << column + QStringLiteral(" LIKE ?");
        params.push_back(pattern);
    }
    // Lets fetchPage choose the page by key first when the query names a key.
    rangeOrSearch_ = true;
    // The parentheses are needed because where() joins the parts with AND, which binds tighter
    // than OR.
    return add(QStringLiteral("(") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(")"),
               params);
}

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// The day `days` after the one named, as the text that starts every
// time of that day; empty when it leaves the four-digit years, where text
// order and date order part.
QString shiftedDayText(const QString& day, qint64 days) {
    // "2024-03-01" moved by -1 gives "2024-02-29". A day that cannot be read stays invalid through
    // addDays and also ends as the empty text, which makes the callers use the exact test alone.
    const QDate shifted = QDate::fromString(day, kDayFormat).addDays(days);
    if (!shifted.isValid() || shifted.year() < 1 || shifted.year() > 9999) return {};
    return shifted.toString(kDayFormat);
}

}  // namespace

// date() reads a time written with an offset as UTC, so its day can be one
// before or after the day the text starts with: the range is a day wider on
// each side, and the exact test then runs on the rows of the range only.
Conditions& Conditions::addDayFrom(const QString& column, const QString& day) {
    rangeOrSearch_ = true;
    const QString exact = QStringLiteral("date(%1) >= date(?)").arg(column);
    // For the day "2024-03-10" the bound is "2024-03-09". It lets in "2024-03-09T23:30:00-02:00",
    // which is 01:30 on the 10th in UTC and so passes the exact test.
    const QString lower = shiftedDayText(day, -1);
    if (lower.isEmpty()) return add(exact, {day});
    return add(QStringLiteral("%1 >= ? AND ").arg(column) + exact, {lower, day});
}

Conditions& Conditions::addDayTo(const QString& column, const QString& day) {
    rangeOrSearch_ = true;
    const QString exact = QStringLiteral("date(%1) <= date(?)").arg(column);
    // Two days on, because the comparison is strict: for "2024-03-10" the bound "2024-03-12"
    // admits all times of the 11th. Among them "2024-03-11T00:30:00+02:00" is 22:30 on the 10th in
    // UTC and belongs in the result.
    const QString upper = shiftedDayText(day, 2);
    if (upper.isEmpty()) return add(exact, {day});
    return add(QStringLiteral("%1 < ? AND ").arg(column) + exact, {upper, day});
}

Conditions& Conditions::addDateFrom(const QString& column, const std::optional<QDateTime>& from) {
    // An absent date adds no condition and leaves the range flag as it was.
    if (from) addDayFrom(column, toUploadDate(*from));
    return *this;
}

Conditions& Conditions::addDateTo(const QString& column, const std::optional<QDateTime>& to) {
    if (to) addDayTo(column, toUploadDate(*to));
    return *this;
}

QString Conditions::where() const {
    if (parts_.isEmpty()) return {};
    return QStringLiteral(" WHERE ") + parts_.join(QStringLiteral(" AND "));
}

QCoro::Task<PagedRows> fetchPage(std::shared_ptr<Database> db, PagedQuery query, qint64 page) {
    const QString where = query.conditions.where();
    const QString countSql = QStringLiteral("SELECT COUNT(*) as count FROM ") + query.from + where;
    QString pageSql;
    // In this form the conditions and the LIMIT sit in the inner SELECT. The outer one sorts again
    // because IN gives its rows no order.
    if (!query.key.isEmpty() && query.conditions.hasRangeOrSearch()) {
        // A date range or a search text: the keys of the page are chosen
        // where the tested columns are cheapest to read (an index holding
        // them, not rows of kilobytes), and only the page's rows are read.
        // "+" keeps the engine from walking the rows in key order instead,
        // testing each.
        pageSql = QStringLiteral("SELECT ") + query.select + QStringLiteral(" FROM ") +
                  query.from + QStringLiteral(" WHERE ") + query.key +
                  QStringLiteral(" IN (SELECT ") + query.key + QStringLiteral(" FROM ") +
                  query.from + where + QStringLiteral(" ORDER BY +") + query.orderBy +
                  QStringLiteral(" LIMIT ? OFFSET ?) ORDER BY ") + query.orderBy;
    } else {
        pageSql = QStringLiteral("SELECT ") + query.select + QStringLiteral(" FROM ") + query.from +
                  where;
        if (!query.orderBy.isEmpty()) pageSql += QStringLiteral(" ORDER BY ") + query.orderBy;
        pageSql += QStringLiteral(" LIMIT ? OFFSET ?");
    }
    const Params countParams = query.conditions.params();
    // Both page forms have their markers in the same order, conditions first, then limit and
    // offset, so one list serves either.
    Params pageParams = countParams;
    pageParams.push_back(kPageSize);
    // Pages count from 1: page 3 skips 20 rows.
    pageParams.push_back((page - 1) * kPageSize);
    // The job captures copies, so it does not depend on this coroutine's locals.
    auto job = [countSql, pageSql, countParams, pageParams](Tx& tx) {
        PagedRows out;
        out.count = firstInt(tx.query(countSql, countParams));
        out.rows = tx.query(pageSql, pageParams);
        return out;
    };
    PagedRows out = co_await db->run(std::move(job));
    // A page past the last one still gets the true count, with no rows and the page number as
    // asked.
    out.numberOfPages = pageCount(out.count, query.rule);
    out.page = page;
    co_return out;
}

QString placeholders(qsizetype n) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// An ORDER BY or LIMIT in `tail` acts on each chunk alone, and a value that falls into two chunks
// brings its rows twice. Without values no query runs and the result is empty.
Rows queryInChunks(Tx& tx, const QString& head, const QString& tail, const Params& values,
                   const Params& leading) {
    Rows all;
    for (qsizetype start = 0; start < qsizetype(values.size()); start += kInListChunk) {
        // 1200 values run as chunks of 500, 500 and 200.
        const qsizetype n = std::min<qsizetype>(kInListChunk, qsizetype(values.size()) - start);
        // The leading values are bound first, so their markers must stand in `head`, before the IN
        // list.
        Params params = leading;
        params.insert(params.end(), values.begin() + start, values.begin() + start + n);
        Rows rows = tx.query(
            head + QStringLiteral("(") + placeholders(n) + QStringLiteral(")") + tail, params);
        std::move(rows.begin(), rows.end(), std::back_inserter(all));
    }
    return all;
}

qint64 firstInt(const Rows& rows) {
    // An object without members has no first value to read, so an empty row counts as no result.
    if (rows.empty() || !rows.front().is_object() || rows.front().empty()) return 0;
    return Parse::toIntOrZero(rows.front().begin().value());
}

// The columns should carry their "s." prefix: inside the subquery a bare name is looked up in
// branches first.
QString missingEmployeeOrBranch(const QStringList& branchColumns) {
    QString condition =
        QStringLiteral("(NOT EXISTS (SELECT 1 FROM employees e WHERE e.id = s.employee_id)");
    for (const QString& column : branchColumns)
        condition += QStringLiteral(" OR NOT EXISTS (SELECT 1 FROM branches b WHERE b.id = ") +
                     column + u')';
    return condition + u')';
}

QCoro::Task<QList<std::pair<qint64, QString>>> idsAndCodes(std::shared_ptr<Database> db,
                                                           QString sql) {
    const Rows rows = co_await db->query(sql);
    QList<std::pair<qint64, QString>> out;
    for (const Json& row : rows) {
        // The code is checked for being text before it is read as such, since get<std::string>()
        // throws on a null or a number.
        const Json& code = Parse::member(row, "code");
        out.append(
            {Parse::toIntOrZero(Parse::member(row, "id")),
             code.is_string() ? QString::fromStdString(code.get<std::string>()) : QString()});
    }
    co_return out;
}

SavedDocument insertWithCode(Tx& tx, const QString& table, const Json& row, DocumentCodePrefix kind,
                             const QString& deviceId, OnConflict onConflict) {
    SavedDocument saved;
    // The insert comes first because the code is saved under the id it gives.
    saved.id = tx.insert(table, row, onConflict).lastInsertId;
    saved.code = saveDocumentCode(tx, saved.id, kind, table, deviceId);
    return saved;
}

// The aliases s, e and b here must match those in withEmployeeAndBranchFrom; the joined fields are
// then folded into nested objects by nestEmployeeAndBranch.
QString withEmployeeAndBranchSelect() {
    return QStringLiteral("s.*, ") + Schemas::employees().toFieldJoin(QStringLiteral("e")) +
           QStringLiteral(", ") + Schemas::branches().toFieldJoin(QStringLiteral("b"));
}

QString withEmployeeAndBranchFrom(const QString& table) {
    return table + QStringLiteral(
                       " s INNER JOIN employees e ON s.employee_id = e.id"
                       " INNER JOIN branches b ON s.branch_id = b.id");
}

Json nestEmployeeAndBranch(const Json& row) {
    return Schemas::branches().toNestedJson(Schemas::employees().toNestedJson(row));
}

Json withoutId(Json row) {
    row.erase("id");
    return row;
}

}  // namespace docs

namespace docs {

QHash<qint64, Json> variablesById(Tx& tx, const QList<qint64>& ids) {
    QHash<qint64, Json> byId;
    Params values;
    QSet<qint64> seen;
    // Several lines can name the same product variable, so ids are made unique first; a repeated
    // one would take up a marker and could be read again in another chunk. An id without a row
    // simply has no entry in the result.
    for (qint64 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            values.push_back(id);
        }
    if (values.empty()) return byId;
    const Rows rows = queryInChunks(
        tx, QStringLiteral("SELECT * FROM product_variables WHERE id IN "), {}, values);
    for (const Json& row : rows) byId.insert(Parse::toIntOrZero(Parse::member(row, "id")), row);
    return byId;
}

QCoro::Task<qint64> countItems(std::shared_ptr<Database> db, ItemTable items, qint64 parentId,
                               bool notUploadedOnly) {
    QString sql = QStringLiteral("SELECT COUNT(*) as count FROM ") + items.table +
                  QStringLiteral(" WHERE ") + items.parentColumn + QStringLiteral(" = ?");
    if (notUploadedOnly) sql += QStringLiteral(" AND is_uploaded = 0");
    const Params params{parentId};
    co_return firstInt(co_await db->query(std::move(sql), params));
}

QCoro::Task<QList<qint64>> unreadableItems(std::shared_ptr<Database> db, ItemTable items,
                                           qint64 parentId) {
    // The leading 0 is false, so each column can be added with OR, and with no columns no line
    // matches. A NULL has the type 'null' and is therefore listed too.
    QString sql = QStringLiteral("SELECT id FROM ") + items.table + QStringLiteral(" WHERE ") +
                  items.parentColumn + QStringLiteral(" = ? AND is_uploaded = 0 AND (0");
    for (const QString& column : items.sentColumns)
        sql +=
            QStringLiteral(" OR typeof(") + column + QStringLiteral(") NOT IN ('integer', 'real')");
    sql += QStringLiteral(") ORDER BY id ASC");
    const Params params{parentId};
    const Rows rows = co_await db->query(std::move(sql), params);
    QList<qint64> ids;
    for (const Json& row : rows) ids.append(Parse::toIntOrZero(Parse::member(row, "id")));
    co_return ids;
}

QCoro::Task<> markRowsUploaded(std::shared_ptr<Database> db, ItemTable items, Rows sent) {
    if (sent.empty()) co_return;
    QString sql = QStringLiteral("UPDATE ") + items.table +
                  QStringLiteral(" SET is_uploaded = 1 WHERE id = ?");
    // IS also matches NULL with NULL, where "=" would not, so a line sent with an empty column can
    // still be marked.
    for (const QString& column : items.sentColumns)
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" IS ?");
    // Each value is bound as it was read: a real stays a real, so the test
    // compares exactly what the row held.
    std::vector<Params> conditions;
    conditions.reserve(sent.size());
    for (const Json& row : sent) {
        Params params{Parse::member(row, "id")};
        // The values follow the statement's order: the id, then sentColumns as listed.
        for (const QString& column : items.sentColumns)
            params.push_back(Parse::member(row, column.toStdString().c_str()));
        conditions.push_back(std::move(params));
    }
    auto job = [sql = std::move(sql), conditions = std::move(conditions)](Tx& tx) {
        // A line changed or deleted in the meantime matches no row, which is no error, and the
        // loop goes on to the next.
        for (const Params& params : conditions) tx.execute(sql, params);
    };
    co_await db->transaction(std::move(job));
}

}  // namespace docs

namespace docs {

QCoro::Task<> setColumns(std::shared_ptr<Database> db, QString table, Json changes, qint64 id) {
    co_await db->update(std::move(table), std::move(changes), Json(id));
}

QCoro::Task<> setRemoteId(std::shared_ptr<Database> db, QString table, QString remoteIdColumn,
                          qint64 id, qint64 remoteId) {
    Json changes = Json::object();
    changes[remoteIdColumn.toStdString()] = remoteId;
    co_await db->update(std::move(table), std::move(changes), Json(id));
}

QCoro::Task<> updateWholeRow(std::shared_ptr<Database> db, QString table, Json row, qint64 id,
                             QString what) {
    const std::string failed = "Failed to update " + what.toStdString() + ": ";
    ExecResult result;
    try {
        // With "id" left out, the row form cannot move the row to another id.
        result = co_await db->update(std::move(table), withoutId(std::move(row)), Json(id));
    } catch (const std::exception& e) {
        throw std::runtime_error(failed + e.what());
    }
    // Thrown outside the try, so the prefix is not put in front of the message twice.
    if (result.changes == 0)
        throw std::runtime_error(failed + "No " + what.toStdString() + " found with id " +
                                 std::to_string(id));
}

// The change count is dropped, so a statement that matches no row completes like any other.
QCoro::Task<> execute(std::shared_ptr<Database> db, QString sql, Params params) {
    co_await db->execute(std::move(sql), std::move(params));
}

}  // namespace docs
