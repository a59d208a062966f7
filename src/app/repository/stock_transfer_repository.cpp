#include "app/repository/stock_transfer_repository.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/stock_transfer_item_local_service.h"

StockTransferRepository::StockTransferRepository(
    std::shared_ptr<BranchesLocalService> branches,
    std::shared_ptr<StockTransferLocalService> transfers,
    std::shared_ptr<StockTransferItemLocalService> items,
    std::shared_ptr<ProductLocalService> products, std::shared_ptr<ConfigRepository> config)
    : StockDocumentRepository(std::move(branches), std::move(products), std::move(config)),
      transfers_(std::move(transfers)),
      items_(std::move(items)) {}

QCoro::Task<std::optional<StockTransferModel>> StockTransferRepository::getCurrentDraftTransfer() {
    const std::optional<qint64> employeeId = repo::signedInId(*config_);
    if (!employeeId) co_return std::nullopt;
    co_return co_await transfers_->getCurrentDraft(*employeeId);
}

QCoro::Task<StockTransfersPage> StockTransferRepository::getTransfersPaginated(qint64 page,
                                                                               QString search) {
    return transfers_->getTransfersPaginated(page, std::move(search));
}

QCoro::Task<QList<StockTransferItemModel>> StockTransferRepository::getTransferItems(
    qint64 transferId) {
    return items_->getByTransferId(transferId);
}

QCoro::Task<StockTransferModel> StockTransferRepository::startTransfer(qint64 fromBranchId,
                                                                       std::optional<QString> notes,
                                                                       qint64 toBranchId) {
    SerialQueue::Turn turn = co_await starts_.next();
    const qint64 employeeId = repo::requireSignedIn(*config_);
    if (fromBranchId == toBranchId) throw MyException(t.stockTransferSameBranch);
    const std::optional<StockTransferModel> draft =
        co_await transfers_->getCurrentDraft(employeeId);
    if (draft) throw MyException(t.stockTransferDraftAlreadyOpen);
    co_await transfers_->startNewTransfer(employeeId, fromBranchId, notes.value_or(QString()),
                                          toBranchId);
    std::optional<StockTransferModel> started = co_await transfers_->getCurrentDraft(employeeId);
    if (!started) throw MyException(t.stockTransferStartFailed);
    co_return std::move(*started);
}

QCoro::Task<> StockTransferRepository::addTransferItem(qint64 fromBranchId, double quantity,
                                                       qint64 transferId,
                                                       ProductVariableModel variable) {
    if (variable.branchId != fromBranchId) throw MyException(t.branch);
    if (!(quantity > 0)) throw MyException(t.pleaseEnterValidQuantity);  // NaN too
    co_await items_->upsertItem(variable.id, quantity, transferId);
}

QCoro::Task<> StockTransferRepository::removeTransferItem(qint64 itemId) {
    return items_->removeItem(itemId);
}

QCoro::Task<StockTransferModel> StockTransferRepository::submitTransfer(
    StockTransferModel transfer) {
    const qint64 id = transfer.id;
    co_await transfers_->submitTransfer(std::move(transfer));
    std::optional<StockTransferModel> submitted = co_await transfers_->getById(id);
    if (!submitted) throw MyException(t.stockTransferSubmitFailed);
    co_return std::move(*submitted);
}
