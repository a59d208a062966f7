#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/branch_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/session_model.h"

class SessionsRepository;
class StoredReload;
class TextController;

struct SessionsInitial {};
struct SessionsBranchesLoading {};
struct SessionsBranchesLoaded {};
struct SessionsBranchesError {};
struct SessionsLoaded {};
struct SessionsStarting {};
struct SessionsStarted {};
struct SessionsContinuing {};
struct SessionsContinued {};
struct SessionsError {};
struct SessionsAllLoading {};
struct SessionsAllLoaded {};
struct SessionsAllError {};
using SessionsState =
    std::variant<SessionsInitial, SessionsBranchesLoading, SessionsBranchesLoaded,
                 SessionsBranchesError, SessionsLoaded, SessionsStarting, SessionsStarted,
                 SessionsContinuing, SessionsContinued, SessionsError, SessionsAllLoading,
                 SessionsAllLoaded, SessionsAllError>;

// A session's orders and the session, as the report dialog takes them.
using SessionPrintData = std::pair<QList<CashierInvoiceModel>, SessionModel>;

// What the end action comes to: nothing to end, an empty session to confirm
// deleting, or a closed session with its orders.
struct EndSessionNone {};
struct EndSessionAskToDelete {};
struct EndSessionClosed {
    SessionPrintData data;
};
using EndSessionOutcome = std::variant<EndSessionNone, EndSessionAskToDelete, EndSessionClosed>;

// The sessions screens' controller: the current session, the start form's
// branch and opening balance, and one page of previous (closed) sessions
// with their search and filter.
class SessionsCubit : public StateCubit<SessionsState> {
    Q_OBJECT
public:
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    static constexpr std::chrono::milliseconds kContinueDelay{200};

    explicit SessionsCubit(std::shared_ptr<SessionsRepository> repository, Delay delay = {});
    ~SessionsCubit() override;

    QCoro::Task<> init();
    QCoro::Task<> initSessionsList();
    QCoro::Task<> refreshSession();
    void selectedBranchId(qint64 branchId);
    QCoro::Task<> startSession();
    QCoro::Task<> continueSession();
    QCoro::Task<std::optional<SessionPrintData>> closeSession();
    QCoro::Task<> deleteSession();
    QCoro::Task<> loadAllSessions(qint64 page = 1);
    QCoro::Task<std::optional<SessionPrintData>> loadSessionPrintData(SessionModel session);
    // The end action: re-reads the session first, so emptiness is judged on
    // what is stored now, not on the copy the screen shows.
    QCoro::Task<EndSessionOutcome> endSession();
    // The filter dialog's branches, loaded once when still empty.
    QCoro::Task<QList<BranchModel>> ensureFilterBranches();
    // Stores what the filter dialog applied and reloads page 1.
    QCoro::Task<> applyFilter(std::optional<qint64> branchId, std::optional<QDateTime> from,
                              std::optional<QDateTime> to);
    void close() override;

    const QList<BranchModel>& branches() const { return branches_; }
    const QList<BranchModel>& filterBranches() const { return filterBranches_; }
    TextController* searchField() const { return search_; }
    TextController* openingBalanceField() const { return openingBalance_; }
    // The opening balance as it is taken once typed: counted money, in whole
    // cents (1.005 becomes 1.01), its field rewritten to show it.
    void commitOpeningBalance();
    const QString& lastSearch() const { return lastSearch_; }
    std::optional<qint64> filterBranchId() const { return filterBranchId_; }
    std::optional<QDateTime> filterFromDate() const { return filterFrom_; }
    std::optional<QDateTime> filterToDate() const { return filterTo_; }
    bool isFilterActive() const { return filterBranchId_ || filterFrom_ || filterTo_; }
    const PaginationResultModel<SessionModel>& previousSessions() const { return previous_; }
    const std::optional<BranchModel>& selectedBranch() const { return selectedBranch_; }
    const std::optional<SessionModel>& currentSession() const { return current_; }

private:
    void listenToSearch();
    // Reads the current session and the shown page again after a write to
    // the stored sessions (a sale's totals, an upload's mark), without a
    // loading state; while a start, a continue or a load is under way it
    // tries again a little later.
    QCoro::Task<> reloadStored();
    bool isBusy() const;
    void onSearchChanged();

    std::shared_ptr<SessionsRepository> repository_;
    Delay delay_;
    QList<BranchModel> branches_;
    QList<BranchModel> filterBranches_;
    TextController* search_;
    TextController* openingBalance_;
    QString lastSearch_;
    std::optional<qint64> filterBranchId_;
    std::optional<QDateTime> filterFrom_;
    std::optional<QDateTime> filterTo_;
    PaginationResultModel<SessionModel> previous_{{}, 0, 1, 1, 10};
    std::optional<BranchModel> selectedBranch_;
    std::optional<SessionModel> current_;
    bool listening_ = false;
    // Each page load takes a new number; an older answer arriving late is
    // dropped, so quick typing never ends on a stale page.
    quint64 generation_ = 0;
    StoredReload* stored_ = nullptr;
};
