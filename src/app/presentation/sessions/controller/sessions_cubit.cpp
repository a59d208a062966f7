/*
 * Drives the sessions screens by reading and writing through the repository, storing the answer in
 * members and then emitting a state that tells the screen to read them. The coroutines share
 * current_, previous_ and the filter members, so they can overlap: generation_ decides which page
 * answer counts, and isBusy holds back the silent reload while another action runs. Code that
 * touches members after a co_await first checks a QPointer, because the cubit can be destroyed
 * during the wait. User-started actions report failures as messages, while the background reload
 * only logs them.
 */
#include "app/presentation/sessions/controller/sessions_cubit.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/models/figure_rules.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/repository/sessions_repository.h"
#include "app/services/sync/sync_triggers.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

QCoro::Task<> timerDelay(std::chrono::milliseconds duration) {
    co_await QCoro::sleepFor(duration);
}

void logInfo(const char* source, const QString& text) {
    qCInfo(logFor(QString::fromLatin1(source))).noquote() << text;
}

void logError(const char* source, const QString& text) {
    qCWarning(logFor(QString::fromLatin1(source))).noquote() << text;
}

// A rule failure shows its own text; anything else is logged with the
// prefix and shown as the generic text.
void reportFailure(std::exception_ptr error, const char* source, const QString& prefix,
                   const QString& genericText) {
    try {
        // Rethrowing lets the catch clauses sort the stored exception by its type.
        std::rethrow_exception(error);
    } catch (const MyException& e) {
        setErrorMassage(e.message);
    } catch (...) {
        logError(source, prefix + exceptionText(std::current_exception()));
        setErrorMassage(genericText);
    }
}

// Compares the JSON forms, so a field that toJson leaves out does not count as a change. Two
// absent sessions are equal; after the first line, an empty a means b is empty too.
bool sameSession(const std::optional<SessionModel>& a, const std::optional<SessionModel>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->toJson() == b->toJson();
}

}  // namespace

// An empty delay is replaced by the real timer, so delay_ can be called without a check. Both text
// controllers are children of the cubit and are destroyed with it.
SessionsCubit::SessionsCubit(std::shared_ptr<SessionsRepository> repository, Delay delay)
    : repository_(std::move(repository)),
      delay_(delay ? std::move(delay) : Delay(timerDelay)),
      search_(new TextController({}, this)),
      openingBalance_(new TextController(QStringLiteral("0.0"), this)) {
    stored_ = new StoredReload(this, {QStringLiteral("sessions")}, [this] { return reloadStored(); });
    stored_->start();
}

SessionsCubit::~SessionsCubit() = default;

// Both init and initSessionsList call this; the flag prevents a second connection, which would run
// onSearchChanged twice per edit. reloadStored also reads the flag to know whether the list of
// sessions is in use.
void SessionsCubit::listenToSearch() {
    if (listening_) return;
    listening_ = true;
    connect(search_, &TextController::changed, this, &SessionsCubit::onSearchChanged);
}

void SessionsCubit::onSearchChanged() {
    if (isClosed()) return;
    const QString text = search_->text().trimmed();
    // Edits that leave the trimmed text alone start no load: going from "ab" to "ab " still
    // compares as "ab".
    if (text == lastSearch_) return;
    lastSearch_ = text;
    detach(loadAllSessions(1), QStringLiteral("SessionsCubit.search"));
}

// Runs in a fixed order: branches, current session, then page 1 of the list. The first branch
// becomes the selected one; with none, the selection is cleared and a warning shown, but the rest
// still loads.
QCoro::Task<> SessionsCubit::init() {
    QPointer<SessionsCubit> self(this);
    emitState(SessionsBranchesLoading{});
    try {
        QList<BranchModel> branches = co_await repository_->getBranchesForEmployee();
        if (!self) co_return;
        branches_ = std::move(branches);
        logInfo("SessionsCubit.init", QStringLiteral("Branches loaded: %1").arg(branches_.size()));
        if (branches_.isEmpty()) {
            setWarningMassage(t.sessionsNoBranchesAvailable);
            selectedBranch_.reset();
        } else {
            selectedBranch_ = branches_.front();
        }
        co_await refreshSession();
        if (!self) co_return;
        // Emitted after refreshSession, which emits SessionsLoaded itself and would otherwise
        // replace this state.
        emitState(SessionsBranchesLoaded{});
        filterBranches_ = branches_;
        listenToSearch();
        co_await loadAllSessions(1);
    } catch (...) {
        if (!self) co_return;
        logError("SessionsCubit.init", exceptionText(std::current_exception()));
        setWarningMassage(t.sessionsErrorLoadingBranches);
        emitState(SessionsBranchesError{});
    }
}

// Has no catch of its own: a failed branch read goes to the awaiting caller and the page is not
// loaded.
QCoro::Task<> SessionsCubit::initSessionsList() {
    QPointer<SessionsCubit> self(this);
    listenToSearch();
    QList<BranchModel> branches = co_await repository_->getBranchesForEmployee();
    if (!self) co_return;
    filterBranches_ = std::move(branches);
    co_await loadAllSessions(1);
}

bool SessionsCubit::isBusy() const {
    return is<SessionsInitial>() || is<SessionsBranchesLoading>() || is<SessionsStarting>() ||
           is<SessionsContinuing>() || is<SessionsAllLoading>();
}

QCoro::Task<> SessionsCubit::reloadStored() {
    if (isClosed()) co_return;
    QPointer<SessionsCubit> self(this);
    // Asks for another reload in 200 ms. The timer has the cubit as its context object, so it does
    // not fire once the cubit is gone.
    auto again = [self] {
        QTimer::singleShot(200, self, [self] {
            if (self) self->stored_->request();
        });
    };
    if (isBusy()) {
        again();
        co_return;
    }
    // Taking a number here reveals, after the awaits, whether a page load began in the meantime.
    const quint64 generation = ++generation_;
    try {
        std::optional<SessionModel> current = co_await repository_->getCurrentSession();
        if (!self || isClosed()) co_return;
        // Starts as the shown page, so when the list is not in use the comparison below finds it
        // unchanged and only the session can cause a redraw.
        PaginationResultModel<SessionModel> page = previous_;
        if (listening_) {
            // Asks for the page now shown, with the same search and filter, so the user is not
            // thrown back to page 1.
            page = co_await repository_->getAllSessions(filterBranchId_, filterFrom_, previous_.page,
                                                        lastSearch_, filterTo_);
            if (!self || isClosed()) co_return;
        }
        if (generation != generation_ || isBusy()) {
            // A load or an action took over meanwhile; its answer may predate the write.
            if (isBusy()) again();
            co_return;
        }
        // Unchanged figures leave the page as it is: a redraw would rebuild
        // the fields under the user's hands for nothing.
        if (sameSession(current, current_) && sameStoredPage(page, previous_)) co_return;
        current_ = std::move(current);
        previous_ = std::move(page);
        emitState(SessionsLoaded{});
    } catch (...) {
        if (!self) co_return;
        logError("SessionsCubit.reloadStored", exceptionText(std::current_exception()));
    }
}

// Failures are left to the caller: init, endSession and deleteSession each catch them in their own
// way.
QCoro::Task<> SessionsCubit::refreshSession() {
    QPointer<SessionsCubit> self(this);
    std::optional<SessionModel> current = co_await repository_->getCurrentSession();
    if (!self) co_return;
    current_ = std::move(current);
    emitState(SessionsLoaded{});
}

void SessionsCubit::selectedBranchId(qint64 branchId) {
    logInfo("SessionsCubit.selectBranch", QStringLiteral("Selected branch: %1").arg(branchId));
    // Cleared first, so an id that matches no branch leaves nothing selected and startSession will
    // ask for a branch.
    selectedBranch_.reset();
    for (const BranchModel& branch : branches_)
        if (branch.id == branchId) {
            selectedBranch_ = branch;
            break;
        }
}

void SessionsCubit::commitOpeningBalance() {
    openingBalance_->setText(figure_rules::enteredMoneyText(openingBalance_->text()));
}

// Checks branch, then balance, before any state is emitted, so a refused input leaves the screen's
// state as it was. Only then does it enter SessionsStarting, write the session and read it back.
QCoro::Task<> SessionsCubit::startSession() {
    if (!selectedBranch_) {
        setWarningMassage(t.pleaseSelectBranchBeforeStartingSession);
        co_return;
    }
    // What was typed last is taken as every amount is, so the field, the
    // stored session, its report and its upload hold the same cents.
    commitOpeningBalance();
    const QString text = openingBalance_->text();
    if (text.isEmpty()) {
        setWarningMassage(t.pleaseEnterBoxBalanceBeforeStartingSession);
        co_return;
    }
    if (!acceptNumberDigits(text)) co_return;
    // QString::toDouble reads the C locale only, so "12,5" is refused.
    bool ok = false;
    double balance = text.toDouble(&ok);
    if (!ok || !std::isfinite(balance) || balance < 0) {
        setWarningMassage(t.pleaseEnterValidBoxBalance);
        co_return;
    }
    if (!acceptNumberDigits(Num(balance))) co_return;
    balance = figure_rules::enteredMoney(balance);
    // A copy, since the selection can change while the start is awaited.
    const BranchModel branch = *selectedBranch_;
    logInfo("SessionsCubit.startSession", QStringLiteral("Starting session for branch: ") +
                                              branch.name + QStringLiteral(" with balance: ") +
                                              QString::number(balance));
    QPointer<SessionsCubit> self(this);
    emitState(SessionsStarting{});
    try {
        co_await repository_->startSession(branch.id, balance);
        if (!self) co_return;
        // Read back so that current_ holds the session as stored rather than one assembled from
        // the form.
        std::optional<SessionModel> current = co_await repository_->getCurrentSession();
        if (!self) co_return;
        current_ = std::move(current);
        logInfo("SessionsCubit.startSession", QStringLiteral("Session started successfully"));
        emitState(SessionsStarted{});
        setSuccessMassage(t.sessionsSessionStartedSuccessfully);
        SyncTriggers::uploadIfAutomatic();
    } catch (...) {
        if (!self) co_return;
        reportFailure(std::current_exception(), "SessionsCubit.startSession",
                      QStringLiteral("Error starting session: "), t.sessionsErrorStartingSession);
        // Also leaves SessionsStarting, which counts as busy and would keep postponing the stored
        // reload.
        emitState(SessionsError{});
    }
}

QCoro::Task<> SessionsCubit::continueSession() {
    QPointer<SessionsCubit> self(this);
    emitState(SessionsContinuing{});
    // A local copy lives in the coroutine frame, so the callable outlasts the cubit if that is
    // destroyed during the wait.
    Delay delay = delay_;
    co_await delay(kContinueDelay);
    if (!self || isClosed()) co_return;
    co_await refreshSession();
    if (!self) co_return;
    // refreshSession has already emitted SessionsLoaded, so without a session the screen rests in
    // that state and not in SessionsContinued.
    if (!current_) {
        setWarningMassage(t.sessionsNoActiveSession);
        co_return;
    }
    emitState(SessionsContinued{});
}

// Returns the orders and the closed record for printing, or nullopt when nothing was closed or a
// step failed. The orders are read before the close, so a failure to read them leaves the session
// open.
QCoro::Task<std::optional<SessionPrintData>> SessionsCubit::closeSession() {
    if (!current_) {
        setWarningMassage(t.sessionsNoActiveSession);
        co_return std::nullopt;
    }
    QPointer<SessionsCubit> self(this);
    // A copy, because refreshSession below replaces current_, as a stored reload may do during the
    // awaits.
    const SessionModel session = *current_;
    try {
        QList<CashierInvoiceModel> orders = co_await repository_->getSessionOrders(session.id);
        if (!self) co_return std::nullopt;
        SessionModel closed = co_await repository_->closeSession(session);
        if (!self) co_return std::nullopt;
        logInfo("SessionsCubit.closeSession", QStringLiteral("Session closed successfully"));
        setSuccessMassage(t.sessionClosedSuccessfully);
        co_await refreshSession();
        if (!self) co_return std::nullopt;
        // loadAllSessions handles its own read errors, so a failed list does not lose the print
        // data.
        co_await loadAllSessions(1);
        if (!self) co_return std::nullopt;
        SyncTriggers::uploadIfAutomatic();
        co_return SessionPrintData{std::move(orders), std::move(closed)};
    } catch (...) {
        if (!self) co_return std::nullopt;
        reportFailure(std::current_exception(), "SessionsCubit.closeSession",
                      QStringLiteral("Error closing session: "), t.errorClosingSession);
    }
    co_return std::nullopt;
}

QCoro::Task<> SessionsCubit::deleteSession() {
    if (!current_) {
        setWarningMassage(t.sessionsNoActiveSession);
        co_return;
    }
    QPointer<SessionsCubit> self(this);
    const SessionModel session = *current_;
    // Remembers the outcome past the catch: the session is re-read either way, but the list is
    // reloaded only after a real delete.
    bool deleted = false;
    try {
        co_await repository_->deleteSession(session);
        if (!self) co_return;
        deleted = true;
        logInfo("SessionsCubit.deleteSession", QStringLiteral("Session deleted successfully"));
        setSuccessMassage(t.sessionDeletedSuccessfully);
    } catch (...) {
        if (!self) co_return;
        reportFailure(std::current_exception(), "SessionsCubit.deleteSession",
                      QStringLiteral("Error deleting session: "), t.errorDeletingSession);
    }
    // After a refused delete too: the session may have taken a sale meanwhile,
    // and the screen must show it as it now is.
    try {
        co_await refreshSession();
        if (!self) co_return;
        if (deleted) co_await loadAllSessions(1);
    } catch (...) {
        if (!self) co_return;
        logError("SessionsCubit.deleteSession", exceptionText(std::current_exception()));
    }
}

// Without a shown session it returns quietly; if the re-read finds the session gone, it warns. A
// failed re-read ends the action, so nothing is closed on old figures.
QCoro::Task<EndSessionOutcome> SessionsCubit::endSession() {
    if (!current_) co_return EndSessionNone{};
    QPointer<SessionsCubit> self(this);
    try {
        co_await refreshSession();
    } catch (...) {
        if (!self) co_return EndSessionNone{};
        reportFailure(std::current_exception(), "SessionsCubit.closeSession",
                      QStringLiteral("Error closing session: "), t.errorClosingSession);
        co_return EndSessionNone{};
    }
    if (!self) co_return EndSessionNone{};
    if (!current_) {
        setWarningMassage(t.sessionsNoActiveSession);
        co_return EndSessionNone{};
    }
    // Nothing is deleted here: the caller gets the question to ask, and deleteSession is a
    // separate call.
    if (current_->isEmpty()) co_return EndSessionAskToDelete{};
    std::optional<SessionPrintData> closed = co_await closeSession();
    if (!closed) co_return EndSessionNone{};
    co_return EndSessionClosed{std::move(*closed)};
}

// The number taken at the start must still be the latest when the answer comes. If typing starts
// load 5 and then load 6, answer 5 finds generation_ at 6 and is dropped, whether it arrives first
// or last; a late error is dropped the same way.
QCoro::Task<> SessionsCubit::loadAllSessions(qint64 page) {
    QPointer<SessionsCubit> self(this);
    const quint64 generation = ++generation_;
    emitState(SessionsAllLoading{});
    try {
        PaginationResultModel<SessionModel> loaded = co_await repository_->getAllSessions(
            filterBranchId_, filterFrom_, page, lastSearch_, filterTo_);
        if (!self || generation != generation_) co_return;
        previous_ = std::move(loaded);
        logInfo("SessionsCubit.loadAllSessions",
                QStringLiteral("All sessions loaded: %1").arg(previous_.items.size()));
        emitState(SessionsAllLoaded{});
    } catch (...) {
        if (!self || generation != generation_) co_return;
        logError("SessionsCubit.loadAllSessions", QStringLiteral("Error loading all sessions: ") +
                                                      exceptionText(std::current_exception()));
        setErrorMassage(t.errorLoadingSessions);
        emitState(SessionsAllError{});
    }
}

// Emits no state, so the list stays as it is while the data loads. The session is taken by value
// and so survives the wait, and no member is touched after the await, which is why there is no
// QPointer guard.
QCoro::Task<std::optional<SessionPrintData>> SessionsCubit::loadSessionPrintData(
    SessionModel session) {
    try {
        QList<CashierInvoiceModel> orders = co_await repository_->getSessionOrders(session.id);
        co_return SessionPrintData{std::move(orders), std::move(session)};
    } catch (...) {
        logError("SessionsCubit.loadSessionPrintData",
                 QStringLiteral("Error loading session print data: ") +
                     exceptionText(std::current_exception()));
        setErrorMassage(t.errorLoadingSessions);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<BranchModel>> SessionsCubit::ensureFilterBranches() {
    QPointer<SessionsCubit> self(this);
    if (filterBranches_.isEmpty()) {
        QList<BranchModel> branches = co_await repository_->getBranchesForEmployee();
        // If the cubit is gone, the caller still gets the fetched branches; they are just not
        // stored.
        if (!self) co_return branches;
        filterBranches_ = std::move(branches);
    }
    co_return filterBranches_;
}

QCoro::Task<> SessionsCubit::applyFilter(std::optional<qint64> branchId,
                                         std::optional<QDateTime> from,
                                         std::optional<QDateTime> to) {
    // Stored before the load, because loadAllSessions reads the filter from these members. An
    // empty optional means no limit of that kind, and isFilterActive turns true as soon as one is
    // set.
    filterBranchId_ = branchId;
    filterFrom_ = std::move(from);
    filterTo_ = std::move(to);
    co_await loadAllSessions(1);
}

void SessionsCubit::close() {
    // Stops edits of the search field from starting loads; resetting the flag keeps it in line
    // with the removed connection.
    disconnect(search_, nullptr, this, nullptr);
    listening_ = false;
    StateCubit::close();
}
