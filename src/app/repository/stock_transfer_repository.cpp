/*
 * Thin front for stock transfers that turns each request into a call on the document service, the
 * item service or the shared document base. Reads and item removal pass straight through. Starting
 * and submitting hand the base member pointers, callables and messages, while adding an item
 * checks its input here first.
 */
#include "app/repository/stock_transfer_repository.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/stock_transfer_item_local_service.h"
#include "app/services/local/stock_transfer_local_service.h"

QCoro::Task<std::optional<StockTransferModel>> StockTransferRepository::getCurrentDraftTransfer() {
    return signedInDocument(&StockTransferLocalService::getCurrentDraft);
}

QCoro::Task<StockTransfersPage> StockTransferRepository::getTransfersPaginated(qint64 page,
                                                                               QString search) {
    return documents_->getTransfersPaginated(page, std::move(search));
}

QCoro::Task<QList<StockTransferItemModel>> StockTransferRepository::getTransferItems(
    qint64 transferId) {
    return items_->getByTransferId(transferId);
}

QCoro::Task<StockTransferModel> StockTransferRepository::startTransfer(qint64 fromBranchId,
                                                                       std::optional<QString> notes,
                                                                       qint64 toBranchId) {
    // Packed as a callable, so the check runs, and throws, only when startDocument calls it;
    // startTransfer itself throws nothing for equal branches.
    auto sameBranch = [fromBranchId, toBranchId] {
        if (fromBranchId == toBranchId) throw MyException(t.stockTransferSameBranch);
    };
    // Captures copies rather than this, so the callable carries what it needs until an employee id
    // is supplied. Absent notes become a null QString.
    auto create = [transfers = documents_, fromBranchId, toBranchId,
                   notes = notes.value_or(QString())](qint64 employeeId) {
        return transfers->startNewTransfer(employeeId, fromBranchId, notes, toBranchId);
    };
    return startDocument(&StockTransferLocalService::getCurrentDraft, std::move(sameBranch), std::move(create),
                         t.stockTransferDraftAlreadyOpen, t.stockTransferStartFailed);
}

QCoro::Task<> StockTransferRepository::addTransferItem(qint64 fromBranchId, double quantity,
                                                       qint64 transferId,
                                                       ProductVariableModel variable) {
    // Both checks come before the write, so a rejected item leaves the stored rows untouched. As
    // this is a coroutine, the exception reaches whoever awaits the task.
    if (variable.branchId != fromBranchId) throw MyException(t.branch);
    if (!(quantity > 0)) throw MyException(t.pleaseEnterValidQuantity);  // NaN too
    co_await items_->upsertItem(variable.id, quantity, transferId);
}

QCoro::Task<> StockTransferRepository::removeTransferItem(qint64 itemId) {
    return items_->removeItem(itemId);
}

QCoro::Task<StockTransferModel> StockTransferRepository::submitTransfer(
    StockTransferModel transfer) {
    return endDocument(std::move(transfer), &StockTransferLocalService::submitTransfer,
                       &StockTransferLocalService::getById, t.stockTransferSubmitFailed);
}
