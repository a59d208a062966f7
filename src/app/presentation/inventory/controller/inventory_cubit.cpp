/*
 * Runs stock counting: the paged, searchable list of sessions and the one open session with its
 * counted lines. Every reading of the list goes through readSessions(), which drops outdated
 * answers and then emits a state for the screens. The work is done in coroutines during which the
 * cubit may be deleted, so they hold a QPointer to it and check it after an await before touching
 * members again. Starting and closing a session run through runDocumentAction() and exclude each
 * other by the starting_ and ending_ flags.
 */
#include "app/presentation/inventory/controller/inventory_cubit.h"

#include <QPointer>
#include <exception>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/services/sync/sync_triggers.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

namespace {

// Tells whether two readings of a line agree in the fields listed here; a difference elsewhere
// does not count. Presence of the product variable is compared before its name, so two lines
// without one are equal and neither is dereferenced.
bool sameCountedFigures(const InventorySessionItemModel& a, const InventorySessionItemModel& b) {
    return a.id == b.id && a.productVariableId == b.productVariableId && a.oldQuantity == b.oldQuantity &&
           a.newQuantity == b.newQuantity && a.difference == b.difference && a.isUploaded == b.isUploaded &&
           a.productVariable.has_value() == b.productVariable.has_value() &&
           (!a.productVariable || a.productVariable->name() == b.productVariable->name());
}

}  // namespace

// The reload handed to stored_ reads the page last asked for, and quietly, so it neither moves the
// user to another page nor announces unchanged data.
InventoryCubit::InventoryCubit(std::shared_ptr<InventorySessionRepository> repository)
    : StockDocumentCubitOf(
          {QStringLiteral("InventoryCubit"), QStringLiteral("saveCountedItem"), true},
          std::move(repository),
          {&InventorySessionRepository::getSessionItems, sameCountedFigures,
           &InventorySessionItemModel::newQuantity, &InventorySessionModel::branch}),
      stored_(new StoredReload(
          this, {QStringLiteral("inventory_sessions"), QStringLiteral("inventory_session_items")},
          [this] { return readSessions(loads_.askedPage(), true); })) {}

QCoro::Task<> InventoryCubit::init() {
    QPointer<InventoryCubit> self(this);
    emitState(InventoryLoading{});
    stored_->start();
    try {
        co_await loadBranches();
        if (!self) co_return;
        // The first branch is the default. With no branches the selection stays empty, and
        // startSession() answers with a warning.
        if (!branches_.isEmpty()) selectedBranch_ = branches_.first();
        // Received in a local first, because open_ may be written only after the check that the
        // cubit still exists.
        std::optional<InventorySessionModel> open = co_await repository_->getCurrentOpenSession();
        if (!self) co_return;
        open_ = std::move(open);
        co_await loadSessions();
        if (!self) co_return;
        // Lines and products are needed only for counting, so without an open session neither is
        // read.
        if (open_) {
            co_await reloadLines(open_->id);
            if (!self) co_return;
            co_await searchProducts(QString());
            if (!self) co_return;
        }
        emitState(InventoryLoaded{});
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(logFor(QStringLiteral("InventoryCubit.init"))) << e.what();
        emitState(InventoryError{});
    }
}

// Errors are not caught here or in readSessions(); each caller decides how to report them.
QCoro::Task<> InventoryCubit::loadSessions(qint64 page) { return readSessions(page, false); }

QCoro::Task<> InventoryCubit::readSessions(qint64 page, bool quiet) {
    QPointer<InventoryCubit> self(this);
    // Marks this reading, so that an answer overtaken by a newer one is dropped below. If page 3
    // is asked for while page 2 is still loading, a late page 2 does not replace it.
    const quint64 generation = loads_.begin(page, quiet);
    InventorySessionsPage loaded =
        co_await repository_->getSessionsPage(page, sessionsSearch_, kPageSize);
    if (!self || !loads_.current(generation)) co_return;
    // A quiet reading that brought nothing new ends without a state, which spares the screens a
    // pointless rebuild.
    if (quiet && sameStoredPage(loaded.pagination, page_) && loaded.itemsCounts == itemCounts_ &&
        loaded.numbers == numbers_ && loaded.total == sessionsTotal_)
        co_return;
    page_ = std::move(loaded.pagination);
    itemCounts_ = std::move(loaded.itemsCounts);
    numbers_ = std::move(loaded.numbers);
    sessionsTotal_ = loaded.total;
    // A quiet reading repeats the present state, so new figures are shown without turning, say, a
    // loading state into a loaded one.
    if (quiet)
        emitState(state());
    else
        emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::loadListPage(qint64 page) {
    QPointer<InventoryCubit> self(this);
    // Unlike in init(), a failure shows a message and emits no InventoryError, so the list already
    // loaded stays.
    try {
        co_await loadSessions(page);
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(logFor(QStringLiteral("InventoryCubit.loadSessionsPage"))) << e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> InventoryCubit::searchSessions(QString text) {
    // Trimmed before the comparison, so added spaces alone cause no new search.
    text = text.trimmed();
    if (text == sessionsSearch_) co_return;
    // Stored before loading because readSessions() takes the text from this member. The search
    // starts at page 1, as the new result may have fewer pages than the old one.
    sessionsSearch_ = std::move(text);
    QPointer<InventoryCubit> self(this);
    try {
        co_await loadSessions(1);
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(logFor(QStringLiteral("InventoryCubit.searchSessions"))) << e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QString InventoryCubit::startingQuantity(const ProductVariableModel& variable) const {
    return figureText(variable.stockQuantity, Figure::plain);
}

// Needs an open session: open_ is dereferenced without a check.
QCoro::Task<> InventoryCubit::storeLine(const ProductVariableModel& variable, double quantity) {
    return repository_->addCountedItem(open_->branch.id, quantity, open_->id, variable);
}

void InventoryCubit::selectBranch(std::optional<qint64> branchId) {
    selectedBranch_ = branchById(branchId);
    emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::startSession() {
    if (starting_ || ending_) co_return;
    if (!selectedBranch_) {
        setWarningMassage(t.pleaseSelectBranchBeforeStartingSession);
        co_return;
    }
    QPointer<InventoryCubit> self(this);
    // Copied before the first await, so choosing another branch meanwhile does not change which
    // one is started.
    const qint64 branchId = selectedBranch_->id;
    QCoro::Task<> run = runDocumentAction(
        &starting_, QStringLiteral("startSession"), t.sessionsErrorStartingSession,
        [this, self, branchId]() -> QCoro::Task<> {
            InventorySessionModel started = co_await repository_->startSession(branchId);
            if (!self) co_return;
            open_ = std::move(started);
            // Cleared before loadSessions(), which emits a state; otherwise the screens would show
            // the previous session's lines under the new one.
            clearLines();
            co_await loadSessions();
            if (!self) co_return;
            co_await searchProducts(QString());
            if (!self) co_return;
            setSuccessMassage(t.startInventorySession);
        });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

QCoro::Task<> InventoryCubit::resumeSession(InventorySessionModel session) {
    // A session that is already closed is ignored, and the open one stays as it is.
    if (!session.isOpen()) co_return;
    QPointer<InventoryCubit> self(this);
    open_ = session;
    co_await reloadLines(session.id);
    if (!self) co_return;
    emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::closeActiveSession() {
    if (!open_ || starting_ || ending_) co_return;
    // A session without counted lines cannot be closed; the user gets a warning and it stays open.
    if (lines_.isEmpty()) {
        setWarningMassage(t.noProductsAddedYet);
        co_return;
    }
    QPointer<InventoryCubit> self(this);
    QCoro::Task<> run = runDocumentAction(
        &ending_, QStringLiteral("closeActiveSession"), t.errorClosingSession, [this, self]() -> QCoro::Task<> {
            InventorySessionModel closed = co_await repository_->closeSession(*open_);
            if (!self) co_return;
            open_ = std::move(closed);
            co_await loadSessions();
            if (!self) co_return;
            // The list is fresh, but the close is not done until the upload is.
            emitState(InventoryActionLoading{});
            co_await SyncTriggers::uploadIfAutomaticAndWait();
            if (!self) co_return;
            setSuccessMassage(t.sessionClosedSuccessfully);
            // The session and its lines are let go only after the upload, so until then the
            // screens still have them to show.
            open_.reset();
            clearLines();
        });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

// Counts lines off in either direction: differences of 0, -2 and 3 give 2.
int InventoryCubit::differencesCount() const {
    int n = 0;
    for (const InventorySessionItemModel& item : lines_) {
        if (item.difference != Num(0)) ++n;
    }
    return n;
}
