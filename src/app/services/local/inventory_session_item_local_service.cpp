#include "app/services/local/inventory_session_item_local_service.h"

#include "app/services/local/document_service_helpers.h"
#include "helper/parse.h"

namespace {

const QString kItems = QStringLiteral("inventory_session_items");

}  // namespace

QCoro::Task<> InventorySessionItemLocalService::upsertItem(double newQuantity, double oldQuantity,
                                                           qint64 productVariableId,
                                                           qint64 sessionId) {
    auto job = [=](Tx& tx) {
        const double difference = newQuantity - oldQuantity;
        const Rows found = tx.query(
            QStringLiteral("SELECT id FROM inventory_session_items WHERE inventory_session_id = ? "
                           "AND product_variable_id = ? LIMIT 1"),
            {sessionId, productVariableId});
        const Json quantities{{"old_quantity", oldQuantity},
                              {"new_quantity", newQuantity},
                              {"difference", difference},
                              {"is_uploaded", 0}};
        if (found.empty()) {
            Json row{{"inventory_session_id", sessionId}, {"product_variable_id", productVariableId}};
            row.update(quantities);
            tx.insert(kItems, row);
        } else {
            tx.update(kItems, quantities, Parse::member(found.front(), "id"));
        }
    };
    co_await db_->run(std::move(job));
}

QCoro::Task<QList<InventorySessionItemModel>> InventorySessionItemLocalService::getBySessionId(
    qint64 sessionId) {
    auto job = [sessionId](Tx& tx) {
        return docs::itemsWithVariables<InventorySessionItemModel>(
            tx, QStringLiteral("SELECT * FROM inventory_session_items WHERE inventory_session_id = ? ORDER BY id DESC"), sessionId);
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<qint64> InventorySessionItemLocalService::getItemsCount(qint64 sessionId) {
    const Params params{sessionId};
    co_return docs::firstInt(co_await db_->query(
        QStringLiteral("SELECT COUNT(*) as count FROM inventory_session_items WHERE "
                       "inventory_session_id = ?"),
        params));
}

QCoro::Task<QList<InventorySessionItemModel>> InventorySessionItemLocalService::getNotUploadedItems(
    qint64 sessionId) {
    const Params params{sessionId};
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT * FROM inventory_session_items WHERE inventory_session_id = ? AND "
                       "is_uploaded = 0 ORDER BY id ASC LIMIT 100"),
        params);
    co_return docs::mapRows(rows, &InventorySessionItemModel::fromDb);
}

QCoro::Task<qint64> InventorySessionItemLocalService::getNotUploadedItemsCount(qint64 sessionId) {
    const Params params{sessionId};
    co_return docs::firstInt(co_await db_->query(
        QStringLiteral("SELECT COUNT(*) as count FROM inventory_session_items WHERE "
                       "inventory_session_id = ? AND is_uploaded = 0"),
        params));
}

QCoro::Task<> InventorySessionItemLocalService::markItemsUploaded(QList<qint64> ids) {
    if (ids.isEmpty()) co_return;
    auto job = [ids = std::move(ids)](Tx& tx) { docs::markUploaded(tx, kItems, ids); };
    co_await db_->transaction(std::move(job));
}
