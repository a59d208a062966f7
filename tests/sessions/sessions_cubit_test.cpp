/*
 * Tests the sessions cubit without any window, against the fixture's repository and database. Most
 * tests make a cubit with ready, call one of its actions and compare three things: the state it
 * ends in, the toasts shown and what is stored. Several change the store behind the cubit's back,
 * to prove that it reads again instead of relying on its own copy. Timing is controlled through a
 * replaceable delay and a repository that holds back an answer, so races run in a fixed order.
 */
#include <QCoroSignal>

#include "support/test_gate.h"
#include "app/core/utils/text_controller.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/order_local_service.h"
#include "sessions_fixture.h"

namespace {

using sessionstest::SessionsTest;

// Every state kind the controller emits, by index into SessionsState.
struct StateLog {
    explicit StateLog(SessionsCubit* c) {
        // The connection holds a pointer to this log, so the log must stay where it was made for
        // as long as the cubit changes state. Changes from before its creation are not counted.
        QObject::connect(c, &Cubit::changed, c, [this, c] { kinds << int(c->state().index()); });
    }
    template <typename S>
    int count() const {
        // A default S is wrapped in the variant just to learn its index; the contents of the
        // states play no part in the count.
        return int(kinds.count(int(SessionsState(S{}).index())));
    }
    QList<int> kinds;
};

class SessionsController : public SessionsTest {
protected:
    std::shared_ptr<SessionsCubit> ready() {
        auto c = makeCubit();
        test::await(c->init());
        return c;
    }
};

TEST_F(SessionsController, InitLoadsActiveBranchesTheSessionAndPageOne) {
    closedSession(9, 1, 1, "2025-03-01T08:00:00.000");
    const qint64 id = start(2, 7);
    auto c = makeCubit();
    // Attached before init, because SessionsBranchesLoaded is a passing state that can no longer
    // be seen once everything has loaded.
    StateLog log(c.get());
    test::await(c->init());
    ASSERT_EQ(c->branches().size(), 2);
    EXPECT_EQ(c->selectedBranch()->name, "Main");
    EXPECT_EQ(c->currentSession()->id, id);
    // The store holds two sessions, but the open one belongs to currentSession and is not listed
    // among the previous ones.
    EXPECT_EQ(c->previousSessions().items.size(), 1);
    EXPECT_EQ(c->filterBranches().size(), 2);
    EXPECT_TRUE(c->is<SessionsAllLoaded>());
    EXPECT_EQ(log.count<SessionsBranchesLoaded>(), 1);
}

TEST_F(SessionsController, InitWithoutBranchesWarnsAndWithoutSignInFails) {
    // The branches themselves stay; with the employee's links gone, none of them is on offer. That
    // is a warning, whereas loading without a sign-in is an error.
    sql("DELETE FROM branch_employees");
    auto c = ready();
    EXPECT_TRUE(toasts.has(ToastKind::warning, t.sessionsNoBranchesAvailable));
    EXPECT_FALSE(c->selectedBranch());
    test::await(c->startSession());
    EXPECT_TRUE(toasts.has(ToastKind::warning, "Please select a branch before starting a session"));

    signOut();
    auto d = ready();
    EXPECT_TRUE(d->is<SessionsBranchesError>());
    EXPECT_TRUE(toasts.has(ToastKind::warning, t.sessionsErrorLoadingBranches));
}

// One text for the opening balance and its outcome. The balance is compared just when the session
// starts, the warning just when it does not.
struct BalanceCase {
    const char* text;
    bool starts;
    double balance;
    const char* warning;
};

class OpeningBalance : public SessionsController,
                       public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(OpeningBalance, IsCheckedBeforeAnythingIsWritten) {
    const BalanceCase& p = GetParam();
    auto c = ready();
    // The marker leaves the field at its preset, which starts a session with 0. That differs from
    // an emptied field, which is refused.
    if (QString::fromUtf8(p.text) != "<untouched>")
        c->openingBalanceField()->setText(QString::fromUtf8(p.text));
    test::await(c->startSession());
    if (p.starts) {
        ASSERT_TRUE(c->currentSession());
        EXPECT_DOUBLE_EQ(c->currentSession()->startBalance.toDouble(), p.balance);
        EXPECT_TRUE(c->is<SessionsStarted>());
        EXPECT_TRUE(toasts.has(ToastKind::success, "Session started successfully"));
    } else {
        // A refused text must leave no row behind and must not leave the cubit in its starting
        // state.
        EXPECT_EQ(sessionCount(), 0);
        EXPECT_TRUE(toasts.has(ToastKind::warning, QString::fromUtf8(p.warning)));
        EXPECT_FALSE(c->is<SessionsStarting>());
    }
}
// The limit lies at 15 digits: 999999999999999 passes, while 1e20 is a valid number that would
// need 21 digits and gets the digit warning. 1e400 is beyond the range of a double and counts as
// invalid, as do inf and nan. A comma is not taken as a decimal point.
INSTANTIATE_TEST_SUITE_P(
    Texts, OpeningBalance,
    ::testing::Values(
        BalanceCase{"<untouched>", true, 0, ""}, BalanceCase{"12.5", true, 12.5, ""},
        BalanceCase{"", false, 0, "Please enter box balance before starting a session"},
        BalanceCase{"12,5", false, 0, "Please enter a valid box balance"},
        BalanceCase{"abc", false, 0, "Please enter a valid box balance"},
        BalanceCase{"-5", false, 0, "Please enter a valid box balance"},
        BalanceCase{"inf", false, 0, "Please enter a valid box balance"},
        BalanceCase{"nan", false, 0, "Please enter a valid box balance"},
        BalanceCase{"1e400", false, 0, "Please enter a valid box balance"},
        BalanceCase{"999999999999999", true, 999999999999999, ""},
        BalanceCase{"99999999999999999999", false, 0, "A number can have at most 15 digits"},
        BalanceCase{"1e20", false, 0, "A number can have at most 15 digits"}));

TEST_F(SessionsController, StartOverAnUnseenOpenSessionIsRefused) {
    auto c = ready();
    // Started after init, so the cubit still believes that no session is open and the refusal has
    // to come from the store.
    start(2);
    StateLog log(c.get());
    test::await(c->startSession());
    EXPECT_TRUE(toasts.has(ToastKind::error, "Session is already running"));
    EXPECT_TRUE(c->is<SessionsError>());
    // The cubit does enter its starting state, so the clash is found during the start and not by a
    // check before it.
    EXPECT_EQ(log.count<SessionsStarting>(), 1);
    EXPECT_EQ(sessionCount(), 1);
    EXPECT_EQ(c->openingBalanceField()->text(), "0.0");
}

TEST_F(SessionsController, ContinueAfterACloseElsewhereWarnsAfterTheDelay) {
    start(1);
    QList<std::chrono::milliseconds> waits;
    std::function<void()> release;
    auto delay = [&](std::chrono::milliseconds ms) -> QCoro::Task<> {
        waits << ms;
        // The gate lives in the suspended coroutine and release refers to it, so release may be
        // called just while the delay is waiting.
        test::Gate gate;
        release = [&gate] { gate.open(); };
        co_await gate.passed();
    };
    auto c = makeCubit(delay);
    test::await(c->init());
    StateLog log(c.get());
    // The task runs at once up to the delay, so the continuing state can be seen before anything
    // is awaited.
    auto running = c->continueSession();
    EXPECT_TRUE(c->is<SessionsContinuing>());
    // Closed through the repository during the wait, so the cubit's copy still shows an open
    // session. It has to look again after the delay to give the warning.
    test::await(repo()->closeSession(*c->currentSession()));
    ASSERT_TRUE(release);
    release();
    test::await(std::move(running));
    EXPECT_EQ(waits, QList<std::chrono::milliseconds>({std::chrono::milliseconds(200)}));
    EXPECT_TRUE(toasts.has(ToastKind::warning, "No active session, please start a new session."));
    EXPECT_EQ(log.count<SessionsContinued>(), 0);
    EXPECT_FALSE(c->currentSession());
}

TEST_F(SessionsController, ContinueWithAnOpenSessionLeadsOn) {
    start(1);
    auto c = ready();
    test::await(c->continueSession());
    EXPECT_TRUE(c->is<SessionsContinued>());
}

TEST_F(SessionsController, SearchLoadsPerChangedTextAndFilterReturnsToPageOne) {
    for (int i = 0; i < 12; ++i)
        closedSession(300 + i, 1 + i % 2, 1, QStringLiteral("2025-03-%1T08:00:00.000").arg(10 + i));
    auto c = ready();
    test::await(c->loadAllSessions(2));
    EXPECT_EQ(c->previousSessions().page, 2);
    StateLog log(c.get());
    // Four changes give two loads: "3" and "30" differ, the trailing space is trimmed away, and
    // the last call alters just the cursor position.
    c->searchField()->setText("3");
    c->searchField()->setText("30");
    c->searchField()->setText("30 ");
    c->searchField()->setValue("30 ", 1);
    ASSERT_TRUE(test::waitUntil([&] { return c->is<SessionsAllLoaded>(); }));
    EXPECT_EQ(log.count<SessionsAllLoading>(), 2);
    EXPECT_EQ(c->lastSearch(), "30");
    EXPECT_EQ(c->previousSessions().page, 1);
    // Of the ids 300 to 311, the ten from 300 to 309 contain "30".
    EXPECT_EQ(c->previousSessions().count, 10);

    test::await(c->applyFilter(2, std::nullopt, std::nullopt));
    EXPECT_TRUE(c->isFilterActive());
    // The filter works on top of the search: branch 2 has the six odd ids, and 311 does not match
    // "30", so 301, 303, 305, 307 and 309 remain.
    EXPECT_EQ(c->previousSessions().count, 5);
    EXPECT_EQ(c->previousSessions().page, 1);
}

// Holds the answer of its first page read until released.
class HeldFirstAnswer : public SessionsRepository {
public:
    using SessionsRepository::SessionsRepository;
    QCoro::Task<PaginationResultModel<SessionModel>> getAllSessions(
        std::optional<qint64> branchId, std::optional<QDateTime> from, qint64 page, QString search,
        std::optional<QDateTime> to) override {
        // Decided before the first suspension, since a second call may raise the counter while
        // this one waits.
        const bool hold = ++calls == 1;
        PaginationResultModel<SessionModel> answer = co_await SessionsRepository::getAllSessions(
            branchId, from, page, std::move(search), to);
        // The read has already been done, so what is held back is a finished answer that grows
        // old, not a late query.
        if (hold) co_await gate.passed();
        co_return answer;
    }
    int calls = 0;
    test::Gate gate;
};

TEST_F(SessionsController, AnOlderSlowAnswerIsDropped) {
    closedSession(401, 1, 1, "2025-03-10T08:00:00.000");
    closedSession(502, 2, 1, "2025-03-11T08:00:00.000");
    auto held = std::make_shared<HeldFirstAnswer>(get<BranchesLocalService>(), local(),
                                                  get<OrderLocalService>(), config);
    auto c = std::make_shared<SessionsCubit>(held);
    auto first = c->initSessionsList();  // its page read is held
    ASSERT_TRUE(test::waitUntil([&] { return held->calls == 1; }));
    // Starts a second read that is not held, so the newer answer arrives first.
    c->searchField()->setText("502");
    ASSERT_TRUE(test::waitUntil([&] { return c->is<SessionsAllLoaded>(); }));
    // The late answer was read without a search and covers both sessions. Had it been accepted,
    // the list would hold two items instead of 502 alone.
    held->gate.open();
    test::await(std::move(first));
    ASSERT_EQ(c->previousSessions().items.size(), 1);
    EXPECT_EQ(c->previousSessions().items.front().id, 502);
}

TEST_F(SessionsController, CloseReadsOrdersFirstAndUploadsWhenAutomatic) {
    int hour = 12;
    for (const bool on : {true, false}) {
        // The passes run at 13:00 and 14:00, so the second session is later than the first and the
        // check for the newest at the front of the list is not left to a tie.
        Clock::fix(test::local(2025, 3, 5, ++hour));
        autoUpload(on);
        // Reset before the cubit is made, so the count covers the whole pass from loading to
        // closing.
        uploadsStarted = 0;
        auto c = ready();
        c->openingBalanceField()->setText("20");
        test::await(c->startSession());
        sellForCash(30);
        sellForCash(15);
        const std::optional<SessionPrintData> data = test::await(c->closeSession());
        ASSERT_TRUE(data);
        EXPECT_EQ(data->first.size(), 2);
        // Opening 20 plus cash sales of 30 and 15 gives 65.
        EXPECT_DOUBLE_EQ(data->second.endBalance->toDouble(), 65.0);
        EXPECT_FALSE(c->currentSession());
        EXPECT_EQ(c->previousSessions().items.front().id, data->second.id);
        EXPECT_TRUE(toasts.has(ToastKind::success, "Session Closed Successfully"));
        EXPECT_EQ(uploadsStarted, on ? 2 : 0) << on;
    }
}

TEST_F(SessionsController, EndActionJudgesTheStoredSession) {
    auto c = ready();
    test::await(c->startSession());
    // An empty session is not deleted outright: the outcome asks for confirmation, and the row is
    // still there afterwards.
    EXPECT_TRUE(std::holds_alternative<EndSessionAskToDelete>(test::await(c->endSession())));
    EXPECT_EQ(sessionCount(), 1);

    // A sale arrives while the screen shows the session as empty.
    sellForCash(50);
    // Confirms the setup: the cubit's copy is out of date, so the close that follows can only rest
    // on the stored session.
    ASSERT_TRUE(c->currentSession()->isEmpty());
    const EndSessionOutcome outcome = test::await(c->endSession());
    ASSERT_TRUE(std::holds_alternative<EndSessionClosed>(outcome));
    EXPECT_EQ(std::get<EndSessionClosed>(outcome).data.first.size(), 1);
    EXPECT_EQ(sessionCount(), 1);
    // With the session closed, a further end has nothing to act on and says so without failing.
    EXPECT_TRUE(std::holds_alternative<EndSessionNone>(test::await(c->endSession())));
}

TEST_F(SessionsController, DeleteRefusedAfterASaleReloadsTheSession) {
    auto c = ready();
    test::await(c->startSession());
    // The sale goes to the store without the cubit hearing of it, so the refusal comes from the
    // stored invoice. The invoice count of 1 below shows that the cubit then read the session
    // again.
    sellForCash(50);
    test::await(c->deleteSession());
    EXPECT_TRUE(toasts.has(ToastKind::error, "Error deleting session"));
    ASSERT_TRUE(c->currentSession());
    EXPECT_EQ(c->currentSession()->info.numberOfInvoices, 1);

    // The refused session is still open, so another user starts a fresh one. It has no sales and
    // may be deleted, and the one row left at the end is the first user's.
    signInAs(2);
    auto d = ready();
    test::await(d->startSession());
    test::await(d->deleteSession());
    EXPECT_TRUE(toasts.has(ToastKind::success, "Session deleted successfully"));
    EXPECT_FALSE(d->currentSession());
    EXPECT_EQ(sessionCount(), 1);
}

TEST_F(SessionsController, PrintDataCarriesTheSessionsOrders) {
    auto c = ready();
    test::await(c->startSession());
    sellForCash(5);
    const SessionModel s = *c->currentSession();
    // The cubit's copy was not refreshed after the sale, so the single order must come from the
    // store, found by way of the session passed in.
    const auto data = test::await(c->loadSessionPrintData(s));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->first.size(), 1);
    EXPECT_EQ(data->second.id, s.id);
}

}  // namespace
