#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>
#include <utility>

#include "app/data/database/database.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/session_model.h"
#include "app/services/local/session_totals_delta.h"
#include "app/services/local/unreadable_rows.h"

// The sales sessions (cash-register shifts). A session is only ever changed by
// targeted writes, so a copy held across an await cannot undo what was saved
// meanwhile.
class SessionsLocalService {
public:
    explicit SessionsLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // The employee's open session with the latest start.
    QCoro::Task<std::optional<SessionModel>> getCurrentSession(qint64 employeeId);
    // The newest open session of any employee.
    QCoro::Task<std::optional<SessionModel>> getActiveOpenSession();
    // Fails with MyException (t.sessionAlreadyStarted) and writes nothing when
    // the employee has an open session already.
    QCoro::Task<> startNewSession(qint64 branchId, qint64 employeeId, double startBalance);
    QCoro::Task<> deleteOne(qint64 id);
    // Deletes the session only while it is open and has recorded nothing, in
    // one job, so a sale saved after the caller last looked keeps its
    // session. Gives whether it was deleted.
    QCoro::Task<bool> deleteIfOpenAndEmpty(qint64 id);
    // Closed sessions only.
    QCoro::Task<PaginationResultModel<SessionModel>> getAllSessionsForEmployee(
        std::optional<qint64> branchId, qint64 employeeId, std::optional<QDateTime> startDate,
        qint64 page, QString search, std::optional<QDateTime> endDate);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<SessionModel>> getAllPendingSync(UnreadableRows setAside = nullptr);
    QCoro::Task<QList<SessionModel>> getAllNotCreatedOnline(UnreadableRows setAside = nullptr);
    QCoro::Task<QList<SessionModel>> getAllNotClosedOnline(UnreadableRows setAside = nullptr);
    // Sessions still to send whose employee or branch row is gone: the lists
    // above never show them. Each as (local id, code).
    QCoro::Task<QList<std::pair<qint64, QString>>> getPendingWithoutEmployeeOrBranch();

    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    QCoro::Task<> markClosedUploaded(qint64 id);
    QCoro::Task<> closeSession(qint64 id, double endBalance, QDateTime endDate);
    // Closes an open session from its stored totals (start balance + cash -
    // returns) in one job and gives the closed row; only the end date and
    // the end balance are written. Fails with MyException
    // (t.sessionsNoActiveSession) when the row is missing or closed already.
    QCoro::Task<SessionModel> closeOpenSession(qint64 id, QDateTime endDate);
    QCoro::Task<> addToTotals(qint64 sessionId, SessionTotalsDelta delta);

private:
    QCoro::Task<QList<SessionModel>> list(QString condition, QString order, Params params = {},
                                          UnreadableRows setAside = nullptr);
    std::shared_ptr<Database> db_;
};
