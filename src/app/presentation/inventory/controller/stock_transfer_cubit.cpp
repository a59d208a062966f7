#include "app/presentation/inventory/controller/stock_transfer_cubit.h"

#include <QPointer>
#include <exception>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/repository/stock_transfer_repository.h"
#include "app/services/sync/sync_triggers.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

bool sameTransferFigures(const StockTransferItemModel& a, const StockTransferItemModel& b) {
    return a.productVariableId == b.productVariableId && a.quantity == b.quantity && a.isUploaded == b.isUploaded &&
           a.productVariable.has_value() == b.productVariable.has_value() &&
           (!a.productVariable || a.productVariable->name() == b.productVariable->name());
}

}  // namespace

StockTransferCubit::StockTransferCubit(std::shared_ptr<StockTransferRepository> repository)
    : StockDocumentCubit({QStringLiteral("StockTransferCubit"), QStringLiteral("saveTransferItem"), false}),
      repository_(std::move(repository)),
      transfersSearchField_(new TextController({}, this)),
      notes_(new TextController({}, this)) {
    connect(this, &StockDocumentCubit::lineInserted, this, &StockTransferCubit::transferItemInserted);
    connect(this, &StockDocumentCubit::lineChanged, this, &StockTransferCubit::transferItemChanged);
    connect(this, &StockDocumentCubit::lineRemoved, this, &StockTransferCubit::transferItemRemoved);
    connect(this, &StockDocumentCubit::linesReset, this, &StockTransferCubit::transferItemsReset);
}

StockTransferCubit::~StockTransferCubit() = default;

QCoro::Task<> StockTransferCubit::init() {
    QPointer<StockTransferCubit> self(this);
    emitState(StockTransferLoading{});
    try {
        QList<BranchModel> branches = co_await repository_->getBranchesForEmployee();
        if (!self) co_return;
        branches_ = std::move(branches);
        if (!branches_.isEmpty() && !fromBranch_) fromBranch_ = branches_.first();
        std::optional<StockTransferModel> draft = co_await repository_->getCurrentDraftTransfer();
        if (!self) co_return;
        activeTransfer_ = std::move(draft);
        if (activeTransfer_) {
            fromBranch_ = activeTransfer_->fromBranch;
            toBranch_ = activeTransfer_->toBranch;
            notes_->setText(activeTransfer_->notes.value_or(QString()));
            co_await loadTransferItems(activeTransfer_->id);
            if (!self) co_return;
            co_await searchProducts(QString());
            if (!self) co_return;
        }
        co_await loadTransfers(1);
        if (!self) co_return;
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

QCoro::Task<> StockTransferCubit::loadTransfers(qint64 page) {
    QPointer<StockTransferCubit> self(this);
    const quint64 generation = ++listGeneration_;
    StockTransfersPage loaded = co_await repository_->getTransfersPaginated(page, transfersSearch_);
    if (!self || generation != listGeneration_) co_return;
    page_ = std::move(loaded.pagination);
    itemCounts_ = std::move(loaded.itemsCounts);
    emitState(StockTransferLoaded{});
}

QCoro::Task<> StockTransferCubit::loadTransfersPage(qint64 page) {
    if (page < 1 || page > page_.numberOfPages) co_return;
    co_await loadTransfers(page);
}

void StockTransferCubit::onTransfersSearchChanged() {
    const QString text = transfersSearchField_->text().trimmed();
    if (text == transfersSearch_) return;
    transfersSearch_ = text;
    detach(loadTransfers(1), QStringLiteral("StockTransferCubit.onTransfersSearchChanged"));
}

QCoro::Task<> StockTransferCubit::loadTransferItems(qint64 transferId) {
    QPointer<StockTransferCubit> self(this);
    QList<StockTransferItemModel> items = co_await repository_->getTransferItems(transferId);
    if (!self) co_return;
    replaceLines(transferItems_, std::move(items), sameTransferFigures);
    emitState(StockTransferLoaded{});
}

std::optional<qint64> StockTransferCubit::openDocumentId() const {
    return activeTransfer_ ? std::optional<qint64>(activeTransfer_->id) : std::nullopt;
}

std::optional<qint64> StockTransferCubit::productsBranchId() const {
    return activeTransfer_ ? std::optional<qint64>(activeTransfer_->fromBranch.id) : std::nullopt;
}

QCoro::Task<QList<ProductModel>> StockTransferCubit::findProducts(qint64 branchId, QString text) {
    return repository_->searchProducts(branchId, std::move(text));
}

QString StockTransferCubit::startingQuantity(const ProductVariableModel&) const {
    return QStringLiteral("1");
}

QCoro::Task<> StockTransferCubit::storeLine(const ProductVariableModel& variable, double quantity) {
    return repository_->addTransferItem(activeTransfer_->fromBranch.id, quantity, activeTransfer_->id, variable);
}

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
    const std::optional<QString> notes = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const qint64 from = fromBranch_->id;
    const qint64 to = toBranch_->id;
    QCoro::Task<> run = runDocumentAction(
        &starting_, QStringLiteral("startTransfer"), t.stockTransferStartFailed,
        [this, self, notes, from, to]() -> QCoro::Task<> {
            StockTransferModel started = co_await repository_->startTransfer(from, notes, to);
            if (!self) co_return;
            activeTransfer_ = std::move(started);
            replaceLines(transferItems_, {}, sameTransferFigures);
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

QCoro::Task<> StockTransferCubit::resumeDraft(StockTransferModel transfer) {
    if (!transfer.isDraft()) co_return;
    QPointer<StockTransferCubit> self(this);
    activeTransfer_ = transfer;
    fromBranch_ = transfer.fromBranch;
    toBranch_ = transfer.toBranch;
    notes_->setText(transfer.notes.value_or(QString()));
    co_await loadTransferItems(transfer.id);
    if (!self) co_return;
    co_await searchProducts(QString());
    if (!self) co_return;
    emitState(StockTransferLoaded{});
}

QCoro::Task<> StockTransferCubit::removeItem(StockTransferItemModel item) {
    if (!activeTransfer_ || savingLine_) co_return;
    QPointer<StockTransferCubit> self(this);
    const qint64 transferId = activeTransfer_->id;
    QCoro::Task<> run = runLineChange(QStringLiteral("removeItem"), [this, self, transferId, itemId = item.id]() -> QCoro::Task<> {
        co_await repository_->removeTransferItem(itemId);
        if (!self) co_return;
        co_await loadTransferItems(transferId);
        if (!self) co_return;
        itemCounts_.insert(transferId, transferItems_.size());
        emitState(StockTransferLoaded{});
    });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

QCoro::Task<> StockTransferCubit::submitActiveTransfer() {
    if (!activeTransfer_ || starting_ || ending_) co_return;
    if (transferItems_.isEmpty()) {
        setWarningMassage(t.noProductsAddedYet);
        co_return;
    }
    QPointer<StockTransferCubit> self(this);
    QCoro::Task<> run = runDocumentAction(
        &ending_, QStringLiteral("submitActiveTransfer"), t.stockTransferSubmitFailed,
        [this, self]() -> QCoro::Task<> {
            StockTransferModel submitted = co_await repository_->submitTransfer(*activeTransfer_);
            if (!self) co_return;
            activeTransfer_ = std::move(submitted);
            co_await loadTransfers(1);
            if (!self) co_return;
            // The list is fresh, but the submission is not done until the
            // upload is.
            emitState(StockTransferActionLoading{});
            co_await SyncTriggers::uploadIfAutomaticAndWait();
            if (!self) co_return;
            co_await loadTransfers(1);
            if (!self) co_return;
            setSuccessMassage(t.stockTransferSubmittedSuccess);
            activeTransfer_.reset();
            replaceLines(transferItems_, {}, sameTransferFigures);
        });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

void StockTransferCubit::close() {
    disconnect(transfersSearchField_, nullptr, this, nullptr);
    StateCubit::close();
}

std::optional<Num> StockTransferCubit::transferQuantityFor(qint64 productVariableId) const {
    return quantityIn(transferItems_, productVariableId, [](const StockTransferItemModel& item) { return item.quantity; });
}
