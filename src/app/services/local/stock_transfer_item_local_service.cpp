#include "app/services/local/stock_transfer_item_local_service.h"

#include "app/services/local/document_service_helpers.h"
#include "helper/parse.h"

namespace {

const QString kItems = QStringLiteral("stock_transfer_items");

}  // namespace

QCoro::Task<> StockTransferItemLocalService::upsertItem(qint64 productVariableId, double quantity,
                                                        qint64 transferId) {
    auto job = [=](Tx& tx) {
        const Rows found = tx.query(
            QStringLiteral("SELECT id FROM stock_transfer_items WHERE stock_transfer_id = ? AND "
                           "product_variable_id = ? LIMIT 1"),
            {transferId, productVariableId});
        if (found.empty())
            tx.insert(kItems, Json{{"stock_transfer_id", transferId},
                                   {"product_variable_id", productVariableId},
                                   {"quantity", quantity},
                                   {"is_uploaded", 0}});
        else
            tx.update(kItems, Json{{"quantity", quantity}, {"is_uploaded", 0}},
                      Parse::member(found.front(), "id"));
    };
    co_await db_->run(std::move(job));
}

QCoro::Task<> StockTransferItemLocalService::removeItem(qint64 id) {
    return docs::execute(db_, QStringLiteral("DELETE FROM stock_transfer_items WHERE id = ?"), {id});
}

QCoro::Task<QList<StockTransferItemModel>> StockTransferItemLocalService::getByTransferId(
    qint64 transferId) {
    auto job = [transferId](Tx& tx) {
        return docs::itemsWithVariables<StockTransferItemModel>(
            tx, QStringLiteral("SELECT * FROM stock_transfer_items WHERE stock_transfer_id = ? ORDER BY id DESC"), transferId);
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<QList<StockTransferItemModel>> StockTransferItemLocalService::getNotUploadedItems(
    qint64 transferId) {
    const Params params{transferId};
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT * FROM stock_transfer_items WHERE stock_transfer_id = ? AND "
                       "is_uploaded = 0 ORDER BY id ASC LIMIT 100"),
        params);
    co_return docs::mapRows(rows, &StockTransferItemModel::fromDb);
}

QCoro::Task<qint64> StockTransferItemLocalService::getNotUploadedItemsCount(qint64 transferId) {
    const Params params{transferId};
    co_return docs::firstInt(co_await db_->query(
        QStringLiteral("SELECT COUNT(*) as count FROM stock_transfer_items WHERE "
                       "stock_transfer_id = ? AND is_uploaded = 0"),
        params));
}

QCoro::Task<> StockTransferItemLocalService::markItemsUploaded(QList<qint64> ids) {
    if (ids.isEmpty()) co_return;
    auto job = [ids = std::move(ids)](Tx& tx) { docs::markUploaded(tx, kItems, ids); };
    co_await db_->transaction(std::move(job));
}
