/*
 * Starts, lists, closes and deletes cashier sessions and adds to their running totals. A session
 * is open while end_date is NULL; its totals are JSON text in information_session, from which
 * closeOpenSession works out the end balance. Where a write depends on what is stored, the read
 * and the write share one transaction job. Upload progress sits in two columns: remote_id once the
 * session exists online, then is_closed_uploaded once its closing has been sent.
 */
#include "app/services/local/sessions_local_service.h"

#include <cmath>
#include <stdexcept>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/document_code.h"
#include "app/core/utils/my_exception.h"
#include "app/data/database/database.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/clock.h"
#include "helper/collections.h"
#include "helper/dates.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {

const QString kSessionsTable = QStringLiteral("sessions");

// Conditions added to this must use its aliases: s for the session, b for the branch, e for the
// employee. A session whose employee or branch row is gone gives no row at all.
QString selectFrom() {
    return QStringLiteral("SELECT ") + docs::withEmployeeAndBranchSelect() +
           QStringLiteral(" FROM ") + docs::withEmployeeAndBranchFrom(kSessionsTable);
}

// Totals as stored; a row without them counts as all zero.
InformationSession storedTotals(const Json& row) {
    // The two branches differ in kind, so the conditional makes a temporary Json; binding it to
    // the reference keeps it alive until the function returns.
    const Json& stored = row.contains("information_session") ? row["information_session"] : Json();
    return stored.is_string() ? InformationSession::fromJsonString(stored.get<QString>())
                              : InformationSession::defaults();
}

// Without setAside, a row that does not read throws instead of being left out; closeOpenSession
// relies on that.
QList<SessionModel> toSessions(const Rows& rows, const UnreadableRows& setAside = nullptr) {
    return readRows<SessionModel>(
        rows, [](const Json& row) { return SessionModel::fromDb(docs::nestEmployeeAndBranch(row)); },
        setAside, "code");
}

}  // namespace

// Condition and order become part of the SQL text, so values belong in params, in the order of
// their question marks. Order comes last in the statement and may therefore carry a LIMIT.
// Arguments are taken by value because the coroutine suspends at the query.
QCoro::Task<QList<SessionModel>> SessionsLocalService::list(QString condition, QString order,
                                                            Params params,
                                                            UnreadableRows setAside) {
    const Rows rows = co_await db_->query(
        selectFrom() + QStringLiteral(" WHERE ") + condition + QStringLiteral(" ORDER BY ") + order,
        std::move(params));
    co_return toSessions(rows, setAside);
}

QCoro::Task<std::optional<SessionModel>> SessionsLocalService::getCurrentSession(
    qint64 employeeId) {
    const Params params{employeeId};
    // LIMIT 1 leaves at most one row; none gives an empty optional.
    co_return firstOrNull(co_await list(QStringLiteral("s.employee_id = ? AND s.end_date IS NULL"),
                                        QStringLiteral("s.start_date DESC LIMIT 1"), params));
}

QCoro::Task<std::optional<SessionModel>> SessionsLocalService::getActiveOpenSession() {
    co_return firstOrNull(co_await list(QStringLiteral("s.end_date IS NULL"),
                                        QStringLiteral("s.start_date DESC LIMIT 1")));
}

QCoro::Task<> SessionsLocalService::startNewSession(qint64 branchId, qint64 employeeId,
                                                    double startBalance) {
    const QString deviceId = registeredDeviceId();
    // end_date is left out, which is what makes the new session an open one. The totals are stored
    // at once, so the first sale adds to a full set.
    Json row{{"employee_id", employeeId},
             {"branch_id", branchId},
             {"start_balance", startBalance},
             {"start_date", toIsoString(Clock::now())},
             {"information_session", InformationSession::defaults().toJsonString()}};
    // The check runs in the insert's own job: two starts queued back to back
    // (a double tap) cannot both find no open session.
    auto job = [row = std::move(row), deviceId, employeeId](Tx& tx) {
        // Looks only at this employee: an open session of someone else does not block the start.
        if (!tx.query(QStringLiteral("SELECT 1 FROM sessions WHERE employee_id = ? AND "
                                     "end_date IS NULL LIMIT 1"),
                      {employeeId})
                 .empty())
            return false;
        docs::insertWithCode(tx, kSessionsTable, row, DocumentCodePrefix::cashierSession, deviceId);
        return true;
    };
    const bool started = co_await db_->transaction(std::move(job));
    // The job only reports false and the text is looked up here, after the await, because the
    // table of texts belongs to the UI thread.
    if (!started) throw MyException(t.sessionAlreadyStarted);
}

// Deletes whatever the session's state; deleteIfOpenAndEmpty is the one that looks first.
QCoro::Task<> SessionsLocalService::deleteOne(qint64 id) {
    return docs::execute(db_, QStringLiteral("DELETE FROM sessions WHERE id = ?"), {id});
}

QCoro::Task<bool> SessionsLocalService::deleteIfOpenAndEmpty(qint64 id) {
    auto job = [id](Tx& tx) {
        const Rows rows = tx.query(QStringLiteral("SELECT information_session FROM sessions "
                                                  "WHERE id = ? AND end_date IS NULL LIMIT 1"),
                                   {id});
        // Missing and already closed both end here, and the caller gets false for either.
        if (rows.empty()) return false;
        // A blank model given only the stored totals, so isEmpty judges what the database holds
        // now, not a copy the caller read earlier.
        SessionModel probe;
        probe.info = storedTotals(rows.front());
        if (!probe.isEmpty()) return false;
        // Needs no second test of end_date, since the row was read in this same transaction.
        tx.execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {id});
        return true;
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<SessionModel> SessionsLocalService::closeOpenSession(qint64 id, QDateTime endDate) {
    const QString end = toIsoString(endDate);
    // Read here: the table of texts belongs to the UI thread.
    const QString noSession = t.sessionsNoActiveSession;
    auto job = [id, end, noSession](Tx& tx) {
        // Asking for end_date IS NULL makes a second close fail instead of overwriting the first
        // one's date and balance.
        const Rows rows = tx.query(QStringLiteral("SELECT start_balance, information_session "
                                                  "FROM sessions WHERE id = ? AND end_date IS NULL "
                                                  "LIMIT 1"),
                                   {id});
        if (rows.empty()) throw MyException(noSession);
        const Json& startJson = rows.front()["start_balance"];
        // A start balance that is not a number, such as NULL, counts as 0.
        const double start = startJson.is_number() ? startJson.get<double>() : 0.0;
        // Only cash and returns move the balance; card payments and discounts stay out. A start of
        // 100 with 250.50 in cash and 20.25 in returns closes at 330.25.
        const InformationSession info = storedTotals(rows.front());
        // Counted in the drawer, so in cents.
        const double endBalance =
            toCents(start + info.totalPaymentCash.toDouble() - info.totalReturns.toDouble());
        // Totals beyond any real amount come only from a damaged row; such a
        // balance would not read back as a number.
        if (!std::isfinite(endBalance))
            throw std::runtime_error("The closing balance of session " + std::to_string(id) +
                                     " is not a finite number");
        // is_closed_uploaded is left alone, so a session that has a remote_id and is not yet
        // marked now turns up in getAllNotClosedOnline.
        tx.update(kSessionsTable, Json{{"end_date", end}, {"end_balance", endBalance}}, Json(id));
        // Runs on the same transaction, so it sees the update just made, and it brings the
        // employee and branch columns the model needs.
        const Rows closed =
            tx.query(selectFrom() + QStringLiteral(" WHERE s.id = ? LIMIT 1"), {id});
        // Its employee or branch row is gone: such a session is never shown,
        // so it is not closed either (the throw rolls the update back).
        if (closed.empty()) throw MyException(noSession);
        // There is a first element: closed has a row, and without setAside an unreadable one
        // throws, which also undoes the close.
        return toSessions(closed).front();
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<PaginationResultModel<SessionModel>> SessionsLocalService::getAllSessionsForEmployee(
    std::optional<qint64> branchId, qint64 employeeId, std::optional<QDateTime> startDate,
    qint64 page, QString search, std::optional<QDateTime> endDate) {
    docs::PagedQuery query;
    query.select = docs::withEmployeeAndBranchSelect();
    query.from = docs::withEmployeeAndBranchFrom(kSessionsTable);
    query.orderBy = QStringLiteral("s.start_date DESC");
    query.rule = docs::PageCountRule::zeroWhenEmpty;
    auto& c = query.conditions;
    c.add(QStringLiteral("s.employee_id = ?"), {employeeId});
    c.add(QStringLiteral("s.end_date IS NOT NULL"));
    // A search of blanks adds no condition. The id is cast to text so that a typed number can be
    // matched against it as well as against the code and the names.
    const QString text = search.trimmed();
    if (!text.isEmpty())
        c.addSearch({QStringLiteral("s.code"), QStringLiteral("CAST(s.id AS TEXT)"),
                     QStringLiteral("b.name"), QStringLiteral("e.name")},
                    text);
    // No branch, 0 or a negative id leaves the sessions of all branches in.
    if (branchId && *branchId > 0) c.add(QStringLiteral("s.branch_id = ?"), {*branchId});
    c.addDateFrom(QStringLiteral("s.start_date"), startDate);
    c.addDateTo(QStringLiteral("s.start_date"), endDate);
    const docs::PagedRows paged = co_await docs::fetchPage(db_, std::move(query), page);
    co_return docs::toPage<SessionModel>(paged, [](const Json& row) {
        return SessionModel::fromDb(docs::nestEmployeeAndBranch(row));
    });
}

// Wider than the two lists below together: a session with remote_id 40 that is still open and not
// marked is listed here but in neither of them. Oldest start first.
QCoro::Task<QList<SessionModel>> SessionsLocalService::getAllPendingSync(UnreadableRows setAside) {
    return list(QStringLiteral("(s.remote_id IS NULL OR s.is_closed_uploaded IS NULL OR "
                               "s.is_closed_uploaded = 0)"),
                QStringLiteral("s.start_date ASC"), {}, std::move(setAside));
}

QCoro::Task<QList<SessionModel>> SessionsLocalService::getAllNotCreatedOnline(
    UnreadableRows setAside) {
    // Only NULL means not created: a remote_id of 0 would count as created here, unlike in
    // sales_invoices.
    return list(QStringLiteral("s.remote_id IS NULL"), QStringLiteral("s.start_date DESC"), {},
                std::move(setAside));
}

QCoro::Task<QList<SessionModel>> SessionsLocalService::getAllNotClosedOnline(
    UnreadableRows setAside) {
    // Requires remote_id, so a closed session that is not yet online waits in
    // getAllNotCreatedOnline until setRemoteId has run.
    return list(QStringLiteral("s.remote_id IS NOT NULL AND s.end_date IS NOT NULL AND "
                               "(s.is_closed_uploaded IS NULL OR s.is_closed_uploaded = 0)"),
                QStringLiteral("s.start_date DESC"), {}, std::move(setAside));
}

QCoro::Task<QList<std::pair<qint64, QString>>>
SessionsLocalService::getPendingWithoutEmployeeOrBranch() {
    // The parentheses around the OR group are needed: AND binds tighter, so without them each
    // session lacking a remote_id would be listed, even with its employee and branch present.
    return docs::idsAndCodes(
        db_, QStringLiteral("SELECT s.id, s.code FROM sessions s WHERE (s.remote_id IS NULL OR "
                            "s.is_closed_uploaded IS NULL OR s.is_closed_uploaded = 0) AND ") +
                 docs::missingEmployeeOrBranch({QStringLiteral("s.branch_id")}) +
                 QStringLiteral(" ORDER BY s.start_date ASC, s.id ASC"));
}

QCoro::Task<> SessionsLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setColumns(db_, kSessionsTable, Json{{"remote_id", remoteId}}, id);
}

// The last step of an upload: with remote_id set as well, the session leaves getAllPendingSync.
QCoro::Task<> SessionsLocalService::markClosedUploaded(qint64 id) {
    return docs::setColumns(db_, kSessionsTable, Json{{"is_closed_uploaded", 1}}, id);
}

// Takes the end balance from the caller; closeOpenSession works it out from the stored totals
// instead.
QCoro::Task<> SessionsLocalService::closeSession(qint64 id, double endBalance, QDateTime endDate) {
    return docs::setColumns(
        db_, kSessionsTable, Json{{"end_balance", endBalance}, {"end_date", toIsoString(endDate)}}, id);
}

QCoro::Task<> SessionsLocalService::addToTotals(qint64 sessionId, SessionTotalsDelta delta) {
    // The totals are read inside the job, so queued additions build on each other: from 50, deltas
    // of 10 and 5 give 65. The session is found by id alone and need not be open; a missing one
    // throws.
    auto job = [sessionId, delta](Tx& tx) { applySessionTotals(tx, sessionId, delta); };
    co_await db_->transaction(std::move(job));
}
