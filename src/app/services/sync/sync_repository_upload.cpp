/*
 * Defines the cashier upload and, through one macro, the pending counts of other document kinds.
 * Each throws std::logic_error inside a coroutine, so the error reaches whoever awaits the task.
 */
#include <stdexcept>

#include "app/services/sync/sync_repository.h"

QCoro::Task<QList<SyncFailure>> SyncRepository::uploadCasherData(const UploadGate::Guard&,
                                                                 OnUploadProgress) {
    throw std::logic_error("not built yet");
    co_return {};
}

// The co_return must stay: without it the body is a plain function and throws at the call itself.
#define TOVAN_PENDING_STUB(name)                  \
    QCoro::Task<qint64> SyncRepository::name() {  \
        throw std::logic_error("not built yet");  \
        co_return 0;                              \
    }
TOVAN_PENDING_STUB(getNotUploadedPurchaseInvoicesCount)
TOVAN_PENDING_STUB(getNotUploadedPurchaseReturnsCount)
TOVAN_PENDING_STUB(getNotUploadedSalesInvoicesCount)
TOVAN_PENDING_STUB(getNotUploadedOffersInvoicesCount)
TOVAN_PENDING_STUB(getNotUploadedExpenseInvoicesCount)
TOVAN_PENDING_STUB(getNotUploadedInventorySessionsCount)
TOVAN_PENDING_STUB(getNotUploadedStockTransfersCount)
