/*
 * Keeps the inventory counts on the device: it starts and closes them, finds those with something
 * left to upload, and serves the searchable, numbered list. Single counts, the full list and the
 * pending ones are read through list(), which adds a caller's SQL tail to one joined select. A
 * count stays pending until setRemoteId, markClosedUploaded and the upload of its lines have each
 * cleared their part of kPending. getSessionsPage builds its own queries and needs an SQL function
 * registered on the connection before a search runs.
 */
#include "app/services/local/inventory_session_local_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/document_code.h"
#include "app/core/utils/my_exception.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/clock.h"
#include "helper/collections.h"
#include "helper/dates.h"
#include "helper/parse.h"

namespace {

const QString kInventorySessionsTable = QStringLiteral("inventory_sessions");

// Created online, close uploaded and every item uploaded: nothing to send.
const QString kPending = QStringLiteral(
    "(s.remote_id IS NULL OR (s.end_date IS NOT NULL AND (s.is_closed_uploaded IS NULL OR "
    "s.is_closed_uploaded = 0)) OR EXISTS (SELECT 1 FROM inventory_session_items i WHERE "
    "i.inventory_session_id = s.id AND i.is_uploaded = 0))");

// The counts list matches its search as the screen always has, with
// QString::contains ignoring case: full Unicode case folding, where LIKE folds
// ASCII letters only, and "%" or "_" taken as themselves. Each text is read
// from its UTF-8 bytes as the rows' readers read it, broken bytes and NULs
// included. Anything but text (NULL) matches nothing; a stored value that is
// not text does not read as a count anyway.
const char kInventoryContainsText[] = "inventory_contains_text";

QString inventoryTextOf(sqlite3_value* value) {
    // The bytes asked after the text, as the engine wants.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int bytes = sqlite3_value_bytes(value);
    // The length is passed because fromUtf8 would otherwise stop at the first NUL byte.
    return text ? QString::fromUtf8(text, bytes) : QString();
}

// Called by SQLite with the text to search in first and the searched text second; argv[1] exists
// because the function is registered with exactly two arguments. It answers 1 or 0, so "Ab_1"
// searched for "B_" gives 1. An empty needle would match any text, but getSessionsPage leaves the
// condition out in that case.
void inventoryContainsText(sqlite3_context* context, int, sqlite3_value** argv) {
    // The types are tested before the texts are read, since sqlite3_value_text may convert a
    // number in place and the type could no longer be relied on afterwards.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QString hay = inventoryTextOf(argv[0]);
    const QString needle = inventoryTextOf(argv[1]);
    sqlite3_result_int(context, hay.contains(needle, Qt::CaseInsensitive) ? 1 : 0);
}

// Made once per connection, by the first search that needs it.
void ensureInventoryContainsText(Tx& tx) {
    // A reference into what the connection keeps, so setting it below is what later searches see.
    std::shared_ptr<void>& made = tx.kept(kInventoryContainsText);
    if (made) return;
    // The true declares the function deterministic: the same two texts must go on giving the same
    // answer, so it may not come to depend on settings or time.
    tx.connection().createFunction(kInventoryContainsText, 2, true, nullptr,
                                   &inventoryContainsText);
    // Set after the registration, so that one that throws is tried again by the next search. Only
    // the pointer being non-null is tested, not the bool.
    made = std::make_shared<bool>(true);
}

// The code as displayCode() shows it: the id when there is none.
const QString kInventorySessionSearch = QStringLiteral(
    "(inventory_contains_text(COALESCE(NULLIF(s.code, ''), CAST(s.id AS TEXT)), ?1) OR "
    "inventory_contains_text(b.name, ?1) OR inventory_contains_text(e.name, ?1))");

// Counts started later than the row's own, or at the same time with a
// higher id: the list's order, which the start-date index serves.
const QString kInventoryNewerCounts = QStringLiteral(
    "(SELECT COUNT(*) FROM inventory_sessions n INNER JOIN employees ne ON n.employee_id = ne.id "
    "INNER JOIN branches nb ON n.branch_id = nb.id "
    "WHERE (n.start_date, n.id) > (s.start_date, s.id)) AS newer_count");

// NULL, text and fractional numbers all become 0, which the page numbering reads as "no newer
// counts".
qint64 inventoryIntegerOrZero(const Json& value) {
    return value.is_number_integer() ? value.get<qint64>() : 0;
}

}  // namespace

// The tail follows the FROM clause directly, so it must begin with a space and name the count's
// columns through the alias s. Values belong in params, in the order of the tail's placeholders.
QCoro::Task<QList<InventorySessionModel>> InventorySessionLocalService::list(
    QString tail, Params params, UnreadableRows setAside) {
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT ") + docs::withEmployeeAndBranchSelect() + QStringLiteral(" FROM ") +
            docs::withEmployeeAndBranchFrom(kInventorySessionsTable) + tail,
        std::move(params));
    co_return readRows<InventorySessionModel>(
        rows,
        [](const Json& row) { return InventorySessionModel::fromDb(docs::nestEmployeeAndBranch(row)); },
        setAside, "code");
}

QCoro::Task<qint64> InventorySessionLocalService::startNewSession(qint64 branchId,
                                                                  qint64 employeeId) {
    const QString deviceId = registeredDeviceId();
    // No remote_id or end_date is written: the count is open and not yet known online. The start
    // time is taken here, before the job gets its turn.
    Json row{{"employee_id", employeeId},
             {"branch_id", branchId},
             {"start_date", toIsoString(Clock::now())},
             {"status", "open"}};
    // Read here: the table of texts belongs to the UI thread.
    const QString alreadyStarted = t.sessionAlreadyStarted;
    // The check runs in the insert's own job: two starts queued back to back
    // (a double tap) cannot both find no open count.
    auto job = [row = std::move(row), deviceId, employeeId, alreadyStarted](Tx& tx) {
        // The limit is per employee, whatever the branch; different employees may have counts open
        // at the same time. The throw comes before anything is written.
        if (!tx.query(QStringLiteral("SELECT 1 FROM inventory_sessions WHERE employee_id = ? AND "
                                     "end_date IS NULL AND status = 'open' LIMIT 1"),
                      {employeeId})
                 .empty())
            throw MyException(alreadyStarted);
        return docs::insertWithCode(tx, kInventorySessionsTable, row, DocumentCodePrefix::inventorySession, deviceId)
            .id;
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<std::optional<InventorySessionModel>> InventorySessionLocalService::getCurrentOpen(
    qint64 employeeId) {
    const Params params{employeeId};
    // The conditions match the check in startNewSession and must change with it, or a start could
    // be refused while no open count is found here. Should several be open, the latest start wins.
    co_return firstOrNull(co_await list(
        QStringLiteral(" WHERE s.employee_id = ? AND s.end_date IS NULL AND s.status = 'open' "
                       "ORDER BY s.start_date DESC LIMIT 1"),
        params));
}

// Only the id of the passed model is used; the end time comes from the clock. Both columns are set
// together because the queries for an open count test both. With an end_date and no uploaded
// close, the count is pending again, even if it already has a remote id.
QCoro::Task<> InventorySessionLocalService::closeSession(InventorySessionModel session) {
    return docs::setColumns(db_, kInventorySessionsTable,
                            Json{{"end_date", toIsoString(Clock::now())}, {"status", "closed"}},
                            session.id);
}

QCoro::Task<> InventorySessionLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setColumns(db_, kInventorySessionsTable, Json{{"remote_id", remoteId}}, id);
}

// Settles the close alone: the count stays pending while one of its lines still has is_uploaded =
// 0.
QCoro::Task<> InventorySessionLocalService::markClosedUploaded(qint64 id) {
    return docs::setColumns(db_, kInventorySessionsTable, Json{{"is_closed_uploaded", 1}}, id);
}

QCoro::Task<std::optional<InventorySessionModel>> InventorySessionLocalService::getById(qint64 id) {
    const Params params{id};
    co_return firstOrNull(co_await list(QStringLiteral(" WHERE s.id = ? LIMIT 1"), params));
}

QCoro::Task<QList<InventorySessionModel>> InventorySessionLocalService::getAllSessions() {
    return list(QStringLiteral(" ORDER BY s.start_date DESC"));
}

QCoro::Task<QList<InventorySessionModel>> InventorySessionLocalService::getAllPendingSync(
    UnreadableRows setAside) {
    // Oldest first, so the counts are handed over in the order they were started.
    return list(QStringLiteral(" WHERE ") + kPending + QStringLiteral(" ORDER BY s.start_date ASC"),
                {}, std::move(setAside));
}

QCoro::Task<QList<std::pair<qint64, QString>>>
InventorySessionLocalService::getPendingWithoutEmployeeOrBranch() {
    // Reads the table without joining employees and branches, as it looks for counts where one of
    // these is missing. kPending carries its own outer parentheses; without them the AND would
    // bind to its last alternative only.
    return docs::idsAndCodes(
        db_, QStringLiteral("SELECT s.id, s.code FROM inventory_sessions s WHERE ") + kPending +
                 QStringLiteral(" AND ") +
                 docs::missingEmployeeOrBranch({QStringLiteral("s.branch_id")}) +
                 QStringLiteral(" ORDER BY s.start_date ASC, s.id ASC"));
}

QCoro::Task<qint64> InventorySessionLocalService::getNotUploadedCount() {
    // The same rule as kPending, written without the alias s, so the two must change together. It
    // counts counts, not lines: one with three pending lines adds 1.
    co_return docs::firstInt(co_await db_->query(QStringLiteral(
        "SELECT COUNT(*) as count FROM inventory_sessions WHERE remote_id IS NULL OR "
        "(end_date IS NOT NULL AND (is_closed_uploaded IS NULL OR is_closed_uploaded = 0)) OR "
        "id IN (SELECT inventory_session_id FROM inventory_session_items WHERE is_uploaded = 0)")));
}

QCoro::Task<InventorySessionsPage> InventorySessionLocalService::getSessionsPage(qint64 page,
                                                                            QString search,
                                                                            qint64 pageSize) {
    // A search of nothing but spaces counts as no search.
    const QString text = search.trimmed();
    const QString from = docs::withEmployeeAndBranchFrom(kInventorySessionsTable);
    const QString where = text.isEmpty() ? QString() : QStringLiteral(" WHERE ") + kInventorySessionSearch;
    const QString totalSql = QStringLiteral("SELECT COUNT(*) AS count FROM ") + from;
    const QString matchedSql = totalSql + where;
    // The search uses ?1 three times but needs one bound value. Each plain ? takes the next free
    // number, so LIMIT and OFFSET are 2 and 3 with a search, 1 and 2 without, which is the order
    // pageParams is filled in.
    const QString pageSql = QStringLiteral("SELECT ") + docs::withEmployeeAndBranchSelect() +
                            QStringLiteral(", ") + kInventoryNewerCounts + QStringLiteral(" FROM ") + from +
                            where +
                            QStringLiteral(" ORDER BY s.start_date DESC, s.id DESC LIMIT ? OFFSET ?");
    // Bounded, so that no page figure can overflow.
    const qint64 size = std::clamp<qint64>(pageSize, 1, kMaxSessionsPageSize);
    auto job = [text, totalSql, matchedSql, pageSql, page, size](Tx& tx) {
        InventorySessionsPage out;
        Params searchParams;
        if (!text.isEmpty()) {
            // Has to come before matchedSql and pageSql, because SQLite looks functions up when it
            // prepares a statement.
            ensureInventoryContainsText(tx);
            searchParams.push_back(text);
        }
        out.total = docs::firstInt(tx.query(totalSql));
        const qint64 matched = text.isEmpty() ? out.total : docs::firstInt(tx.query(matchedSql, searchParams));
        // Rounds up: 41 matches at size 20 give 60 / 20 = 3 pages, and no matches give 0. The size
        // is at least 1, so the division holds.
        const qint64 pages = (matched + size - 1) / size;
        // A page out of range moves to the nearest one, so 9 of 3 shows 3. The inner max keeps the
        // upper bound from falling below 1 when nothing matched, which std::clamp does not allow.
        const qint64 shown = std::clamp<qint64>(page, 1, std::max<qint64>(pages, 1));
        Params pageParams = searchParams;
        pageParams.push_back(size);
        pageParams.push_back((shown - 1) * size);
        const Rows rows = tx.query(pageSql, pageParams);
        Params ids;
        for (const Json& row : rows) {
            InventorySessionModel session = InventorySessionModel::fromDb(docs::nestEmployeeAndBranch(row));
            // Numbers run from 1 for the oldest count up to the total for the newest: of 41, the
            // newest has 0 newer ones and gets 41, the oldest has 40 and gets 1. Neither figure is
            // filtered, so a count keeps its number during a search.
            out.numbers.insert(session.id, out.total - inventoryIntegerOrZero(Parse::member(row, "newer_count")));
            ids.push_back(session.id);
            out.pagination.items.append(std::move(session));
        }
        // One grouped query for the page's lines.
        if (!ids.empty()) {
            const Rows counts = docs::queryInChunks(
                tx,
                QStringLiteral("SELECT inventory_session_id AS session, COUNT(*) AS count FROM "
                               "inventory_session_items WHERE inventory_session_id IN "),
                QStringLiteral(" GROUP BY inventory_session_id"), ids);
            for (const Json& row : counts) {
                const Json& session = Parse::member(row, "session");
                const Json& count = Parse::member(row, "count");
                // A count without lines forms no group and gets no entry here, so readers of
                // itemsCounts must take a missing id as zero.
                if (session.is_number_integer() && count.is_number_integer())
                    out.itemsCounts.insert(session.get<qint64>(), count.get<qint64>());
            }
        }
        // The pagination describes the matches, while out.total stays unfiltered. With no match it
        // reports 0 pages but page 1.
        out.pagination.count = matched;
        out.pagination.numberOfPages = pages;
        out.pagination.page = shown;
        out.pagination.pageSize = size;
        return out;
    };
    co_return co_await db_->run(std::move(job));
}
