#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/data/database/database.h"
#include "app/models/inventory_session_model.h"

// The counted quantities of a count (table inventory_session_items).
class InventorySessionItemLocalService {
public:
    explicit InventorySessionItemLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // One row per count and variable; counting again replaces the quantities
    // and makes the row pending again.
    QCoro::Task<> upsertItem(double newQuantity, double oldQuantity, qint64 productVariableId,
                             qint64 sessionId);
    QCoro::Task<QList<InventorySessionItemModel>> getBySessionId(qint64 sessionId);
    QCoro::Task<qint64> getItemsCount(qint64 sessionId);
    // At most 100, lowest ids first, without their variables.
    QCoro::Task<QList<InventorySessionItemModel>> getNotUploadedItems(qint64 sessionId);
    QCoro::Task<qint64> getNotUploadedItemsCount(qint64 sessionId);
    // Pending lines whose quantities are not numbers (see docs::unreadableItems).
    QCoro::Task<QList<qint64>> getUnreadableNotUploadedItems(qint64 sessionId);
    // The lines as read for the upload: each is marked only while it still
    // holds what was sent; all or none.
    QCoro::Task<> markItemsUploaded(QList<InventorySessionItemModel> items);

private:
    std::shared_ptr<Database> db_;
};
