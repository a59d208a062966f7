/*
 * Takes a stock transfer from draft to submission, beside a searchable, paged list of stored
 * transfers. Starting or resuming sets the open document first, because line saves and product
 * searches work from it; submitting empties it again after the upload. List reads take a
 * generation from loads_, so that page loads, searches and the quiet reloads run by stored_ can
 * overlap without an older answer replacing a newer one. Starts and submissions exclude each other
 * through starting_ and ending_, while line saves and removals share savingLine_.
 */
#include "app/presentation/inventory/controller/stock_transfer_cubit.h"

#include <QPointer>
#include <exception>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/services/sync/sync_triggers.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

// Decides whether a line read again needs redrawing. Lines are matched by id elsewhere, so only
// what they show is compared here: a quantity going from 2 to 3 or a renamed variable counts as a
// change. Once both sides are known to have a variable or both to lack one, testing a alone is
// enough before the names are read.
bool sameTransferFigures(const StockTransferItemModel& a, const StockTransferItemModel& b) {
    return a.productVariableId == b.productVariableId && a.quantity == b.quantity && a.isUploaded == b.isUploaded &&
           a.productVariable.has_value() == b.productVariable.has_value() &&
           (!a.productVariable || a.productVariable->name() == b.productVariable->name());
}

}  // namespace

// The false makes saveSelectedItem refuse a line of 0, and fromBranch is the branch whose products
// are searched. The reload callback reads the page last asked for, quietly, so that the user stays
// on it.
StockTransferCubit::StockTransferCubit(std::shared_ptr<StockTransferRepository> repository)
    : StockDocumentCubitOf(
          {QStringLiteral("StockTransferCubit"), QStringLiteral("saveTransferItem"), false},
          std::move(repository),
          {&StockTransferRepository::getTransferItems, sameTransferFigures,
           &StockTransferItemModel::quantity, &StockTransferModel::fromBranch}),
      transfersSearchField_(new TextController({}, this)),
      notes_(new TextController({}, this)),
      stored_(new StoredReload(
          this, {QStringLiteral("stock_transfers"), QStringLiteral("stock_transfer_items")},
          [this] { return readTransfers(loads_.askedPage(), true); })) {}

QCoro::Task<> StockTransferCubit::init() {
    QPointer<StockTransferCubit> self(this);
    emitState(StockTransferLoading{});
    stored_->start();
    try {
        co_await loadBranches();
        if (!self) co_return;
        // Only a default: a branch chosen earlier is kept, and a stored draft replaces either one
        // below.
        if (!branches_.isEmpty() && !fromBranch_) fromBranch_ = branches_.first();
        std::optional<StockTransferModel> draft = co_await repository_->getCurrentDraftTransfer();
        if (!self) co_return;
        open_ = std::move(draft);
        if (open_) {
            fromBranch_ = open_->fromBranch;
            toBranch_ = open_->toBranch;
            notes_->setText(open_->notes.value_or(QString()));
            co_await reloadLines(open_->id);
            if (!self) co_return;
            co_await searchProducts(QString());
            if (!self) co_return;
        }
        co_await loadTransfers(1);
        if (!self) co_return;
        // Guards against connecting twice when init runs again, which would call the handler twice
        // for each change of the text.
        if (!listening_) {
            listening_ = true;
            connect(transfersSearchField_, &TextController::changed, this,
                    &StockTransferCubit::onTransfersSearchChanged);
        }
        emitState(StockTransferLoaded{});
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(logFor(QStringLiteral("StockTransferCubit.init"))) << e.what();
        emitState(StockTransferError{});
    }
}

QCoro::Task<> StockTransferCubit::loadTransfers(qint64 page) { return readTransfers(page, false); }

QCoro::Task<> StockTransferCubit::readTransfers(qint64 page, bool quiet) {
    QPointer<StockTransferCubit> self(this);
    const quint64 generation = loads_.begin(page, quiet);
    StockTransfersPage loaded = co_await repository_->getTransfersPaginated(page, transfersSearch_);
    if (!self || !loads_.current(generation)) co_return;
    // A quiet read that finds the same page and the same counts ends here, so the screens are not
    // redrawn for nothing.
    if (quiet && sameStoredPage(loaded.pagination, page_) && loaded.itemsCounts == itemCounts_) co_return;
    page_ = std::move(loaded.pagination);
    itemCounts_ = std::move(loaded.itemsCounts);
    // Emitting the current state again makes the screens read the new page, while a start or
    // submission under way keeps its loading state.
    if (quiet)
        emitState(state());
    else
        emitState(StockTransferLoaded{});
}

void StockTransferCubit::onTransfersSearchChanged() {
    const QString text = transfersSearchField_->text().trimmed();
    // The trimmed texts are compared, so typing a space after "ab" starts no new read.
    if (text == transfersSearch_) return;
    // Stored before the load, because readTransfers takes the search from this field. The load
    // starts at page 1, since the new result may have fewer pages than the one shown.
    transfersSearch_ = text;
    detach(loadTransfers(1), QStringLiteral("StockTransferCubit.onTransfersSearchChanged"));
}

QString StockTransferCubit::startingQuantity(const ProductVariableModel&) const {
    return QStringLiteral("1");
}

// Needs an open transfer, which saveSelectedItem has checked. The source branch comes from that
// transfer and not from fromBranch_, which the selection can change in the meantime.
QCoro::Task<> StockTransferCubit::storeLine(const ProductVariableModel& variable, double quantity) {
    return repository_->addTransferItem(open_->fromBranch.id, quantity, open_->id, variable);
}

// No id, or one that is not among the loaded branches, clears the selection, and startTransfer
// then asks for a branch.
void StockTransferCubit::selectFromBranch(std::optional<qint64> branchId) {
    fromBranch_ = branchById(branchId);
    emitState(StockTransferLoaded{});
}

void StockTransferCubit::selectToBranch(std::optional<qint64> branchId) {
    toBranch_ = branchById(branchId);
    emitState(StockTransferLoaded{});
}

QCoro::Task<> StockTransferCubit::startTransfer() {
    if (starting_ || ending_) co_return;
    if (!fromBranch_ || !toBranch_) {
        setWarningMassage(t.pleaseSelectBranchBeforeStartingSession);
        co_return;
    }
    if (fromBranch_->id == toBranch_->id) {
        setWarningMassage(t.stockTransferSameBranch);
        co_return;
    }
    QPointer<StockTransferCubit> self(this);
    const QString trimmed = notes_->text().trimmed();
    // Blank notes are passed on as none, so "  " and an empty field start the same transfer.
    const std::optional<QString> notes = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const qint64 from = fromBranch_->id;
    const qint64 to = toBranch_->id;
    QCoro::Task<> run = runDocumentAction(
        &starting_, QStringLiteral("startTransfer"), t.stockTransferStartFailed,
        [this, self, notes, from, to]() -> QCoro::Task<> {
            StockTransferModel started = co_await repository_->startTransfer(from, notes, to);
            if (!self) co_return;
            // Must be set before the product search below, which returns at once while no document
            // is open. If the repository call throws, this line is not reached and the former
            // document stays.
            open_ = std::move(started);
            clearLines();
            co_await loadTransfers(1);
            if (!self) co_return;
            co_await searchProducts(QString());
            if (!self) co_return;
            setSuccessMassage(t.startStockTransfer);
        });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

// A transfer that is no longer a draft is ignored. For a draft, the branch selections and the
// notes are filled from it too, so that the entry shows the document being edited.
QCoro::Task<> StockTransferCubit::resumeDraft(StockTransferModel transfer) {
    if (!transfer.isDraft()) co_return;
    QPointer<StockTransferCubit> self(this);
    open_ = transfer;
    fromBranch_ = transfer.fromBranch;
    toBranch_ = transfer.toBranch;
    notes_->setText(transfer.notes.value_or(QString()));
    co_await reloadLines(transfer.id);
    if (!self) co_return;
    co_await searchProducts(QString());
    if (!self) co_return;
    emitState(StockTransferLoaded{});
}

QCoro::Task<> StockTransferCubit::removeItem(StockTransferItemModel item) {
    if (!open_ || savingLine_) co_return;
    QPointer<StockTransferCubit> self(this);
    // Kept apart from open_, so that the reload and the count below go to the transfer that was
    // open when the removal began.
    const qint64 transferId = open_->id;
    QCoro::Task<> run = runLineChange(QStringLiteral("removeItem"), [this, self, transferId, itemId = item.id]() -> QCoro::Task<> {
        co_await repository_->removeTransferItem(itemId);
        if (!self) co_return;
        co_await reloadLines(transferId);
        if (!self) co_return;
        // Removing the only line leaves a count of 0 for this transfer in the list.
        itemCounts_.insert(transferId, lines_.size());
        emitState(StockTransferLoaded{});
    });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

QCoro::Task<> StockTransferCubit::submitActiveTransfer() {
    if (!open_ || starting_ || ending_) co_return;
    // An empty transfer is turned away before the busy flag is raised, so only a warning appears.
    if (lines_.isEmpty()) {
        setWarningMassage(t.noProductsAddedYet);
        co_return;
    }
    QPointer<StockTransferCubit> self(this);
    QCoro::Task<> run = runDocumentAction(
        &ending_, QStringLiteral("submitActiveTransfer"), t.stockTransferSubmitFailed,
        [this, self]() -> QCoro::Task<> {
            StockTransferModel submitted = co_await repository_->submitTransfer(*open_);
            if (!self) co_return;
            // The submitted document stays open during the upload; it is let go only after the
            // last list read.
            open_ = std::move(submitted);
            co_await loadTransfers(1);
            if (!self) co_return;
            // The list is fresh, but the submission is not done until the
            // upload is.
            emitState(StockTransferActionLoading{});
            co_await SyncTriggers::uploadIfAutomaticAndWait();
            if (!self) co_return;
            // Read a second time so that the list shows what the upload changed in the stored
            // transfers.
            co_await loadTransfers(1);
            if (!self) co_return;
            setSuccessMassage(t.stockTransferSubmittedSuccess);
            // Emptied before the lines, because clearLines tells the views at once and they should
            // find no open document by then.
            open_.reset();
            clearLines();
        });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

void StockTransferCubit::close() {
    // Cuts the search field's signals to this controller first, so that a later change of the text
    // starts no load after closing.
    disconnect(transfersSearchField_, nullptr, this, nullptr);
    StateCubit::close();
}

