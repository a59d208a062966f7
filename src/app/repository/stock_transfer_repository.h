#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/product_variable_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/repository/repository_support.h"
#include "app/services/local/stock_transfer_local_service.h"

class StockTransferItemLocalService;

// Stock transfers between two branches: an employee has at most one draft,
// which is filled and then submitted.
class StockTransferRepository
    : public StockDocumentRepositoryOf<StockTransferLocalService, StockTransferItemLocalService> {
public:
    using StockDocumentRepositoryOf::StockDocumentRepositoryOf;

    // None with nobody signed in.
    QCoro::Task<std::optional<StockTransferModel>> getCurrentDraftTransfer();
    QCoro::Task<StockTransfersPage> getTransfersPaginated(qint64 page, QString search);
    QCoro::Task<QList<StockTransferItemModel>> getTransferItems(qint64 transferId);
    // Overlapping calls run one after another, so a double tap cannot open
    // two drafts.
    QCoro::Task<StockTransferModel> startTransfer(qint64 fromBranchId, std::optional<QString> notes,
                                                  qint64 toBranchId);
    // A quantity given again for a variable replaces the earlier one.
    QCoro::Task<> addTransferItem(qint64 fromBranchId, double quantity, qint64 transferId,
                                  ProductVariableModel variable);
    QCoro::Task<> removeTransferItem(qint64 itemId);
    QCoro::Task<StockTransferModel> submitTransfer(StockTransferModel transfer);
};
