/*
 * Stores the counted quantities of a count and hands them out for display and upload. upsertItem
 * writes a line as pending, the not-uploaded queries pick it up from there, and markItemsUploaded
 * takes the lines read back once they are sent. Apart from that write, the work goes to shared
 * docs helpers, which learn the table and its columns from kCountItems.
 */
#include "app/services/local/inventory_session_item_local_service.h"

#include "app/services/local/document_service_helpers.h"
#include "helper/parse.h"

namespace {

// upsertItem spells the parent and quantity columns out again, so a renamed column has to change
// in both places.
const docs::ItemTable kCountItems{QStringLiteral("inventory_session_items"),
                             QStringLiteral("inventory_session_id"),
                             {QStringLiteral("new_quantity"), QStringLiteral("old_quantity")}};

}  // namespace

QCoro::Task<> InventorySessionItemLocalService::upsertItem(double newQuantity, double oldQuantity,
                                                           qint64 productVariableId,
                                                           qint64 sessionId) {
    auto job = [=](Tx& tx) {
        // Negative when less was counted than expected: new 12 against old 15 stores -3.
        const double difference = newQuantity - oldQuantity;
        // The look-up and the write share one job, so two saves queued for the same variable
        // cannot both find no row and insert it twice.
        const Rows found = tx.query(
            QStringLiteral("SELECT id FROM inventory_session_items WHERE inventory_session_id = ? "
                           "AND product_variable_id = ? LIMIT 1"),
            {sessionId, productVariableId});
        const Json quantities{{"old_quantity", oldQuantity},
                              {"new_quantity", newQuantity},
                              {"difference", difference},
                              {"is_uploaded", 0}};
        if (found.empty()) {
            // The two keys go into a new row only; an update leaves them as they are.
            Json row{{"inventory_session_id", sessionId},
                     {"product_variable_id", productVariableId}};
            row.update(quantities);
            tx.insert(kCountItems.table, row);
        } else {
            tx.update(kCountItems.table, quantities, Parse::member(found.front(), "id"));
        }
    };
    co_await db_->run(std::move(job));
}

QCoro::Task<QList<InventorySessionItemModel>> InventorySessionItemLocalService::getBySessionId(
    qint64 sessionId) {
    auto job = [sessionId](Tx& tx) {
        return docs::itemsWithVariables<InventorySessionItemModel>(tx, kCountItems, sessionId);
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<qint64> InventorySessionItemLocalService::getItemsCount(qint64 sessionId) {
    // The last argument separates the two counts: false takes in uploaded lines too, true just the
    // pending ones.
    return docs::countItems(db_, kCountItems, sessionId, false);
}

QCoro::Task<QList<InventorySessionItemModel>> InventorySessionItemLocalService::getNotUploadedItems(
    qint64 sessionId) {
    return docs::notUploadedItems<InventorySessionItemModel>(db_, kCountItems, sessionId);
}

QCoro::Task<qint64> InventorySessionItemLocalService::getNotUploadedItemsCount(qint64 sessionId) {
    return docs::countItems(db_, kCountItems, sessionId, true);
}

QCoro::Task<> InventorySessionItemLocalService::markItemsUploaded(
    QList<InventorySessionItemModel> items) {
    return docs::markItemsUploaded(db_, kCountItems, std::move(items));
}

QCoro::Task<QList<qint64>> InventorySessionItemLocalService::getUnreadableNotUploadedItems(
    qint64 sessionId) {
    return docs::unreadableItems(db_, kCountItems, sessionId);
}
