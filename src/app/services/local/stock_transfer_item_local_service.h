#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/data/database/database.h"
#include "app/models/stock_transfer_model.h"

// The lines of a transfer (table stock_transfer_items).
class StockTransferItemLocalService {
public:
    explicit StockTransferItemLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // One line per transfer and variable; the quantity replaces the earlier one.
    QCoro::Task<> upsertItem(qint64 productVariableId, double quantity, qint64 transferId);
    QCoro::Task<> removeItem(qint64 id);
    QCoro::Task<QList<StockTransferItemModel>> getByTransferId(qint64 transferId);
    // At most 100, lowest ids first, without their variables.
    QCoro::Task<QList<StockTransferItemModel>> getNotUploadedItems(qint64 transferId);
    QCoro::Task<qint64> getNotUploadedItemsCount(qint64 transferId);
    // Pending lines whose quantities are not numbers (see docs::unreadableItems).
    QCoro::Task<QList<qint64>> getUnreadableNotUploadedItems(qint64 transferId);
    // The lines as read for the upload: each is marked only while it still
    // holds what was sent; all or none.
    QCoro::Task<> markItemsUploaded(QList<StockTransferItemModel> items);

private:
    std::shared_ptr<Database> db_;
};
