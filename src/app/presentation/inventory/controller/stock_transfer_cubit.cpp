#include "app/presentation/inventory/controller/stock_transfer_cubit.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/line_changes.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/inventory/controller/busy_flag.h"
#include "app/presentation/inventory/controller/quantity_text.h"
#include "app/repository/stock_transfer_repository.h"
#include "app/services/sync/sync_triggers.h"
#include "helper/async.h"
#include "helper/logging.h"

StockTransferCubit::StockTransferCubit(std::shared_ptr<StockTransferRepository> repository)
    : repository_(std::move(repository)),
      transfersSearchField_(new TextController({}, this)),
      productSearch_(new TextController({}, this)),
      quantity_(new TextController({}, this)),
      notes_(new TextController({}, this)) {}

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
    replaceTransferItems(std::move(items));
    emitState(StockTransferLoaded{});
}

void StockTransferCubit::replaceTransferItems(QList<StockTransferItemModel> items) {
    const QList<StockTransferItemModel> old = std::exchange(transferItems_, std::move(items));
    announceLineChanges(
        old, transferItems_, [](const StockTransferItemModel& a, const StockTransferItemModel& b) { return a.id == b.id; },
        [](const StockTransferItemModel& a, const StockTransferItemModel& b) {
            return a.productVariableId == b.productVariableId && a.quantity == b.quantity &&
                   a.isUploaded == b.isUploaded && a.productVariable.has_value() == b.productVariable.has_value() &&
                   (!a.productVariable || a.productVariable->name() == b.productVariable->name());
        },
        {[this](int row) { emit transferItemInserted(row); }, [this](int row) { emit transferItemChanged(row); },
         [this](int row) { emit transferItemRemoved(row); }, [this] { emit transferItemsReset(); }});
}

QCoro::Task<> StockTransferCubit::searchProducts(QString text) {
    if (!activeTransfer_) co_return;
    QPointer<StockTransferCubit> self(this);
    const quint64 generation = ++searchGeneration_;
    QList<ProductModel> found =
        co_await repository_->searchProducts(activeTransfer_->fromBranch.id, text.trimmed());
    if (!self || generation != searchGeneration_) co_return;
    products_ = std::move(found);
    emitState(StockTransferLoaded{});
}

std::optional<BranchModel> StockTransferCubit::branchById(std::optional<qint64> id) const {
    if (!id) return std::nullopt;
    for (const BranchModel& b : branches_) {
        if (b.id == *id) return b;
    }
    return std::nullopt;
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
    if (starting_ || submitting_) co_return;
    if (!fromBranch_ || !toBranch_) {
        setWarningMassage(t.pleaseSelectBranchBeforeStartingSession);
        co_return;
    }
    if (fromBranch_->id == toBranch_->id) {
        setWarningMassage(t.stockTransferSameBranch);
        co_return;
    }
    QPointer<StockTransferCubit> self(this);
    BusyFlag busy(this, &starting_);
    emitState(StockTransferActionLoading{});
    const QString trimmed = notes_->text().trimmed();
    const std::optional<QString> notes =
        trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    std::optional<QString> failure;
    try {
        StockTransferModel started =
            co_await repository_->startTransfer(fromBranch_->id, notes, toBranch_->id);
        if (!self) co_return;
        activeTransfer_ = std::move(started);
        replaceTransferItems({});
        co_await loadTransfers(1);
        if (!self) co_return;
        co_await searchProducts(QString());
        if (!self) co_return;
        setSuccessMassage(t.startStockTransfer);
    } catch (const MyException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("StockTransferCubit.startTransfer"))) << e.what();
        failure = t.stockTransferStartFailed;
    }
    if (!self) co_return;
    busy.release();
    if (failure) setErrorMassage(*failure);
    emitState(StockTransferLoaded{});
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

void StockTransferCubit::selectProductVariable(const ProductVariableModel& variable) {
    selectedVariable_ = variable;
    quantity_->setText(QStringLiteral("1"));
    emitState(StockTransferLoaded{});
}

void StockTransferCubit::changeQuantityBy(int step) {
    quantity_->setText(steppedQuantityText(quantity_->text(), step));
    emitState(StockTransferLoaded{});
}

void StockTransferCubit::clearSelectedVariable() {
    selectedVariable_.reset();
    quantity_->clear();
    emitState(StockTransferLoaded{});
}

QCoro::Task<> StockTransferCubit::reloadItemsAfterChange(qint64 transferId) {
    QPointer<StockTransferCubit> self(this);
    co_await loadTransferItems(transferId);
    if (!self) co_return;
    itemCounts_.insert(transferId, transferItems_.size());
}

QCoro::Task<> StockTransferCubit::saveTransferItem() {
    if (!activeTransfer_ || !selectedVariable_ || editing_) co_return;
    const std::optional<Num> quantity = readQuantityText(quantity_->text());
    if (!quantity || *quantity <= Num(0)) {
        setWarningMassage(t.pleaseEnterValidQuantity);
        co_return;
    }
    QPointer<StockTransferCubit> self(this);
    BusyFlag busy(this, &editing_);
    const StockTransferModel transfer = *activeTransfer_;
    const ProductVariableModel variable = *selectedVariable_;
    try {
        co_await repository_->addTransferItem(transfer.fromBranch.id, quantity->toDouble(),
                                              transfer.id, variable);
        if (!self) co_return;
        co_await reloadItemsAfterChange(transfer.id);
        if (!self) co_return;
        selectedVariable_.reset();
        quantity_->clear();
        setSuccessMassage(t.dataUpdatedSuccessfully);
        emitState(StockTransferLoaded{});
    } catch (const MyException& e) {
        if (self) setErrorMassage(e.message);
    } catch (const std::exception& e) {
        // A database failure must not pass in silence; what was typed stays.
        qCWarning(logFor(QStringLiteral("StockTransferCubit.saveTransferItem"))) << e.what();
        if (self) setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> StockTransferCubit::removeItem(StockTransferItemModel item) {
    if (!activeTransfer_ || editing_) co_return;
    QPointer<StockTransferCubit> self(this);
    BusyFlag busy(this, &editing_);
    const qint64 transferId = activeTransfer_->id;
    try {
        co_await repository_->removeTransferItem(item.id);
        if (!self) co_return;
        co_await reloadItemsAfterChange(transferId);
        if (!self) co_return;
        emitState(StockTransferLoaded{});
    } catch (const MyException& e) {
        if (self) setErrorMassage(e.message);
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("StockTransferCubit.removeItem"))) << e.what();
        if (self) setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> StockTransferCubit::submitActiveTransfer() {
    if (!activeTransfer_ || starting_ || submitting_) co_return;
    if (transferItems_.isEmpty()) {
        setWarningMassage(t.noProductsAddedYet);
        co_return;
    }
    QPointer<StockTransferCubit> self(this);
    BusyFlag busy(this, &submitting_);
    emitState(StockTransferActionLoading{});
    std::optional<QString> failure;
    try {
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
        replaceTransferItems({});
    } catch (const MyException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("StockTransferCubit.submitActiveTransfer"))) << e.what();
        failure = t.stockTransferSubmitFailed;
    }
    if (!self) co_return;
    busy.release();
    if (failure) setErrorMassage(*failure);
    emitState(StockTransferLoaded{});
}

void StockTransferCubit::close() {
    disconnect(transfersSearchField_, nullptr, this, nullptr);
    StateCubit::close();
}

std::optional<Num> StockTransferCubit::transferQuantityFor(qint64 productVariableId) const {
    for (const StockTransferItemModel& item : transferItems_) {
        if (item.productVariableId == productVariableId) return item.quantity;
    }
    return std::nullopt;
}
