/*
 * Runs the sessions repository over a real, fresh database and checks the rules of a cashier's
 * session: starting it, reading the current one, closing, deleting and listing the closed ones.
 * Tests write through the repository or straight into the tables, then compare what the repository
 * answers with the rows that are stored. The signed-in employee decides whose sessions are seen,
 * so a test that needs another employee, or nobody, switches the sign-in before the call it
 * checks. The last test reaches the same data through the return screens' guard.
 */
#include <QProcess>

#include "app/repository/session_guard.h"
#include "sessions_fixture.h"

namespace {

using sessionstest::failureOf;
using sessionstest::SessionsTest;

class SessionsRepo : public SessionsTest {};

// The calls split in two: the yes/no question and the branch list answer with false and an empty
// list, while the ones that need an employee fail with the sign-in text. The row count at the end
// shows that the refused start wrote nothing.
TEST_F(SessionsRepo, NobodySignedInGivesNeutralValuesOrTheUnauthenticatedText) {
    signOut();
    const QString unauthenticated = t.unauthenticatedDescription;
    EXPECT_EQ(unauthenticated,
              "It seems you haven't logged in yet. Please log in to start using Tovan.");
    EXPECT_FALSE(test::await(repo()->hasActiveSession()));
    EXPECT_TRUE(test::await(repo()->getBranchesForEmployee()).isEmpty());
    EXPECT_EQ(failureOf(repo()->getCurrentSession()), unauthenticated);
    EXPECT_EQ(failureOf(repo()->startSession(1, 0)), unauthenticated);
    EXPECT_EQ(failureOf(repo()->getAllSessions(std::nullopt, std::nullopt, 1, {}, std::nullopt)),
              unauthenticated);
    EXPECT_EQ(sessionCount(), 0);
}

TEST_F(SessionsRepo, OneOpenSessionPerEmployeeWhateverTheBranch) {
    test::LogCapture logs;
    const qint64 first = start(1, 100);
    EXPECT_TRUE(test::await(repo()->hasActiveSession()));
    EXPECT_EQ(failureOf(repo()->startSession(2, 0)), "Session is already running");
    EXPECT_TRUE(
        logs.has("SessionsRepository.startSession: Error starting session for branch 2: "
                 "Session is already running"));
    // Branch 1 already has employee 1's open session, yet employee 2 may start there: the limit is
    // per employee, not per branch.
    signInAs(2);
    const qint64 second = start(1, 5);
    EXPECT_GT(second, first);
    EXPECT_EQ(sessionCount(), 2);

    const SessionModel current = *test::await(repo()->getCurrentSession());
    EXPECT_EQ(current.employee.id, 2);
    EXPECT_EQ(current.branch.name, "Main");
    // The code is built from the device id 7 and the row's own id, so it can only be known once
    // the row exists.
    EXPECT_EQ(current.code, QStringLiteral("CS-7-%1").arg(second));
    EXPECT_EQ(current.startBalance, Num(5.0));
    EXPECT_EQ(current.info, InformationSession::defaults());
}

// Both tasks are created before either is awaited, so the one-session rule has to hold across
// overlapping starts, not just for a start that follows a finished one. The first one created
// wins.
TEST_F(SessionsRepo, TwoStartsTogetherLeaveOneRow) {
    auto a = repo()->startSession(1, 0);
    auto b = repo()->startSession(2, 0);
    test::await(std::move(a));
    EXPECT_EQ(failureOf(std::move(b)), "Session is already running");
    EXPECT_EQ(sessionCount(), 1);
}

// The rows go in by SQL because startSession would refuse the second. Id 41 starts at 10:00 and id
// 42 at 09:00, so the start date decides and not the highest id.
TEST_F(SessionsRepo, TheLaterOfTwoOpenRowsIsCurrent) {
    for (const auto& [id, date] :
         {std::pair{40, "2025-03-05T08:00:00.000"}, std::pair{41, "2025-03-05T10:00:00.000"},
          std::pair{42, "2025-03-05T09:00:00.000"}})
        sql(QStringLiteral("INSERT INTO sessions (id, employee_id, branch_id, start_balance, "
                           "start_date, information_session) VALUES (?, 1, 1, 0, ?, ?)"),
            {id, date, InformationSession::defaults().toJsonString()});
    EXPECT_EQ(test::await(repo()->getCurrentSession())->id, 41);
}

TEST_F(SessionsRepo, CloseTakesCashMinusReturnsFromTheStoredRow) {
    const qint64 id = start(1, 100);
    addTotals(id, 250, 400, 30);
    SessionModel stale = *test::await(repo()->getCurrentSession());
    stale.startBalance = Num(9999);  // the record passed in gives only its id
    // The clock is held at 18:00 so the end date can be compared exactly.
    Clock::fix(test::local(2025, 3, 5, 18));
    const SessionModel closed = test::await(repo()->closeSession(stale));
    EXPECT_EQ(closed.id, id);
    // 100 opening + 250 cash - 30 returns = 320. The 400 paid by visa stays out of the box, and
    // the 9999 set on the passed record would have given 10219.
    EXPECT_DOUBLE_EQ(closed.endBalance->toDouble(), 320.0);
    EXPECT_EQ(closed.endDate, test::local(2025, 3, 5, 18));
    EXPECT_EQ(closed.startBalance, Num(100.0));
    EXPECT_FALSE(test::await(repo()->hasActiveSession()));
    // What another reader of the file sees.
    QProcess sqlite;
    // A separate process reads the database file, so the close must be committed and not just
    // visible on the test's own connection. The sqlite3 program has to be on the path. The 36
    // characters end right after the totalSales key, which pins the first keys and their order in
    // the stored JSON.
    sqlite.start(QStringLiteral("sqlite3"),
                 {db->path(), QStringLiteral("SELECT end_balance, end_date IS NOT NULL, "
                                             "substr(information_session,1,36) FROM sessions "
                                             "WHERE id = %1")
                                  .arg(id)});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(),
              R"(320.0|1|{"openingBoxBalance":0,"totalSales":)");
    // Closing twice is refused and changes nothing.
    Clock::fix(test::local(2025, 3, 5, 19));
    // The clock has moved on an hour, so a second write would show up as 19:00 in the stored end
    // date.
    EXPECT_EQ(failureOf(repo()->closeSession(closed)), t.sessionsNoActiveSession);
    EXPECT_EQ(value("SELECT end_date FROM sessions WHERE id = ?", {id}).get<QString>(),
              "2025-03-05T18:00:00.000");
}

// A sale saved after the session was read still counts at the close.
TEST_F(SessionsRepo, CloseFromAStaleCopyKeepsWhatWasSavedMeanwhile) {
    const qint64 id = start(1, 100);
    addTotals(id, 250, 400, 30);
    const SessionModel loaded = *test::await(repo()->getCurrentSession());
    const CashierInvoiceModel order = sellForCash(50);
    EXPECT_EQ(order.sessionId, id);
    const SessionModel closed = test::await(repo()->closeSession(loaded));
    // 100 + 250 + 50 - 30 = 370: the sale of 50 came after the copy was loaded but is in the
    // stored totals.
    EXPECT_DOUBLE_EQ(closed.endBalance->toDouble(), 370.0);
    EXPECT_DOUBLE_EQ(closed.info.totalPaymentCash.toDouble(), 300.0);
    // One invoice comes from addTotals and one from the sale, but only the sale saved an order, so
    // the order list has one entry.
    EXPECT_EQ(closed.info.numberOfInvoices, 2);
    EXPECT_EQ(test::await(repo()->getSessionOrders(id)).size(), 1);
}

// Employee 2's session is there to show that a delete leaves other rows alone.
TEST_F(SessionsRepo, DeleteRemovesOnlyAnOpenEmptySessionAndIdsKeepGrowing) {
    signInAs(2);
    const qint64 other = start(1);
    signInAs(1);
    const qint64 id = start(2);
    test::await(repo()->deleteSession(*test::await(repo()->getCurrentSession())));
    EXPECT_EQ(sessionCount(), 1);
    EXPECT_EQ(value("SELECT id FROM sessions").get<qint64>(), other);
    const qint64 next = start(2);
    // The deleted row had the highest id. Taking it again would give a new session the code of the
    // deleted one, as the code contains the id.
    EXPECT_GT(next, id);
    EXPECT_EQ(test::await(repo()->getCurrentSession())->code, QStringLiteral("CS-7-%1").arg(next));

    // Not empty as stored, though the copy says so: nothing is deleted.
    const SessionModel copy = *test::await(repo()->getCurrentSession());
    sellForCash(10);
    test::LogCapture logs;
    EXPECT_FALSE(failureOf(repo()->deleteSession(copy)).isEmpty());
    EXPECT_TRUE(logs.has(QStringLiteral("SessionsRepository.deleteSession: Error deleting "
                                        "session id %1: ")
                             .arg(next)));
    // Employee 2's session and the one that now holds a sale are both still there.
    EXPECT_EQ(sessionCount(), 2);
}

TEST_F(SessionsRepo, StartWithoutDeviceIdWritesNothing) {
    setDeviceId(std::nullopt);
    EXPECT_EQ(failureOf(repo()->startSession(1, 0)), "Device ID is not registered");
    EXPECT_EQ(sessionCount(), 0);
    EXPECT_FALSE(test::await(repo()->hasActiveSession()));
}

TEST_F(SessionsRepo, OnlyActiveBranchesAreOffered) {
    QStringList names;
    for (const BranchModel& b : test::await(repo()->getBranchesForEmployee())) names << b.name;
    EXPECT_EQ(names, QStringList({"Main", "Airport"}));
}

// Reads the paged list of closed sessions. Its rows are mostly written directly by closedSession,
// which lets a test choose ids and dates.
class PreviousSessions : public SessionsTest {
protected:
    // Puts the page and search first and reorders them for getAllSessions, whose order is branch,
    // from, page, search, to.
    PaginationResultModel<SessionModel> page(qint64 p, const QString& search = {},
                                             std::optional<qint64> branch = std::nullopt,
                                             std::optional<QDateTime> from = std::nullopt,
                                             std::optional<QDateTime> to = std::nullopt) {
        return test::await(repo()->getAllSessions(branch, from, p, search, to));
    }
    static QList<qint64> ids(const PaginationResultModel<SessionModel>& p) {
        QList<qint64> out;
        for (const SessionModel& s : p.items) out << s.id;
        return out;
    }
};

TEST_F(PreviousSessions, NoMatchGivesNoPages) {
    const auto p = page(1);
    EXPECT_TRUE(p.items.isEmpty());
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.numberOfPages, 0);
}

// Ids 100 to 110 start on 10 to 20 March, so at ten a page the first page runs from 110 down to
// 101 and the second holds 100. Session 200 is newer than them all and would come first if
// employee 2's rows leaked in.
TEST_F(PreviousSessions, ElevenGiveTwoPagesNewestFirstWithoutOpenOrOthers) {
    for (int i = 0; i < 11; ++i)
        closedSession(100 + i, 1, 1, QStringLiteral("2025-03-%1T08:00:00.000").arg(10 + i));
    closedSession(200, 1, 2, "2025-03-25T08:00:00.000");
    start(1);
    const auto first = page(1);
    EXPECT_EQ(first.count, 11);
    EXPECT_EQ(first.numberOfPages, 2);
    EXPECT_EQ(first.items.size(), 10);
    EXPECT_EQ(first.items.front().id, 110);
    const auto second = page(2);
    EXPECT_EQ(ids(second), QList<qint64>({100}));
    EXPECT_EQ(second.page, 2);
}

TEST_F(PreviousSessions, SearchFiltersAndDayBounds) {
    closedSession(112, 1, 1, "2025-03-10T08:00:00.000");
    closedSession(5, 2, 1, "2025-03-11T23:30:00.000");
    closedSession(6, 1, 1, "2025-03-12T08:00:00.000");
    sql("UPDATE branches SET name = 'Airport 12' WHERE id = 2");
    // The spaces are trimmed. Session 112 matches by its code and 5 by its branch name, while 6
    // starts on the 12th and is not found, so dates are not searched. Session 5 comes first as the
    // newer one.
    EXPECT_EQ(ids(page(1, " 12 ")), QList<qint64>({5, 112}));
    // Text that would change a query is only a value to match.
    EXPECT_TRUE(page(1, "' OR 1=1 --").items.isEmpty());
    EXPECT_EQ(ids(page(1, {}, 2)), QList<qint64>({5}));
    // Branch 0 means no branch filter.
    EXPECT_EQ(ids(page(1, {}, 0)).size(), 3);
    const QDateTime day11 = test::local(2025, 3, 11, 15);
    // Both bounds are 15:00 on the 11th, yet the session of 23:30 is found: the upper bound
    // reaches to the end of its day.
    EXPECT_EQ(ids(page(1, {}, std::nullopt, day11, day11)), QList<qint64>({5}));
    EXPECT_EQ(ids(page(1, {}, std::nullopt, day11)), QList<qint64>({6, 5}));
    EXPECT_EQ(ids(page(1, {}, std::nullopt, std::nullopt, day11)), QList<qint64>({5, 112}));
}

}  // namespace

namespace {

// The return screens' guard reads the repository the registry holds.
TEST_F(SessionsRepo, TheSessionGuardAsksTheSignedInEmployeesSession) {
    EXPECT_FALSE(test::await(ensureActiveSessionForCashierReturn()));
    EXPECT_TRUE(toasts.has(ToastKind::warning, "No active session, please start a new session."));
    const qint64 id = start(2);
    EXPECT_TRUE(test::await(ensureActiveSessionForCashierReturn()));
    EXPECT_EQ(test::await(activeSessionSource()->getCurrentSession())->id, id);
    signOut();
    // The session started above was never closed; with nobody signed in there is no employee to
    // look it up for.
    EXPECT_FALSE(test::await(activeSessionSource()->hasActiveSession()));
}

}  // namespace
