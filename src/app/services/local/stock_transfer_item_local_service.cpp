/*
 * Stores the product lines of stock transfers. The class writes single lines itself and hands the
 * other reads and the upload bookkeeping to the docs helpers, with kItems telling them the table,
 * the column that ties a line to its transfer, and the quantity column. The flag is_uploaded links
 * the two sides: upsertItem sets it to 0, which makes the line pending, and markItemsUploaded ends
 * that state.
 */
#include "app/services/local/stock_transfer_item_local_service.h"

#include "app/services/local/document_service_helpers.h"
#include "helper/parse.h"

namespace {

const docs::ItemTable kItems{QStringLiteral("stock_transfer_items"),
                             QStringLiteral("stock_transfer_id"),
                             {QStringLiteral("quantity")}};

}  // namespace

QCoro::Task<> StockTransferItemLocalService::upsertItem(qint64 productVariableId, double quantity,
                                                        qint64 transferId) {
    auto job = [=](Tx& tx) {
        const Rows found = tx.query(
            QStringLiteral("SELECT id FROM stock_transfer_items WHERE stock_transfer_id = ? AND "
                           "product_variable_id = ? LIMIT 1"),
            {transferId, productVariableId});
        // The lookup and the write share one job, so the choice between insert and update rests on
        // what was just read. The quantity is replaced, not added: 5 and then 2 for the same
        // transfer and variable leave one row holding 2. The flag goes back to 0 on update too;
        // otherwise a line already sent would keep its new quantity only locally.
        if (found.empty())
            tx.insert(kItems.table, Json{{"stock_transfer_id", transferId},
                                         {"product_variable_id", productVariableId},
                                         {"quantity", quantity},
                                         {"is_uploaded", 0}});
        else
            tx.update(kItems.table, Json{{"quantity", quantity}, {"is_uploaded", 0}},
                      Parse::member(found.front(), "id"));
    };
    co_await db_->run(std::move(job));
}

QCoro::Task<> StockTransferItemLocalService::removeItem(qint64 id) {
    return docs::execute(db_, QStringLiteral("DELETE FROM stock_transfer_items WHERE id = ?"),
                         {id});
}

QCoro::Task<QList<StockTransferItemModel>> StockTransferItemLocalService::getByTransferId(
    qint64 transferId) {
    auto job = [transferId](Tx& tx) {
        return docs::itemsWithVariables<StockTransferItemModel>(tx, kItems, transferId);
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<QList<StockTransferItemModel>> StockTransferItemLocalService::getNotUploadedItems(
    qint64 transferId) {
    return docs::notUploadedItems<StockTransferItemModel>(db_, kItems, transferId);
}

QCoro::Task<qint64> StockTransferItemLocalService::getNotUploadedItemsCount(qint64 transferId) {
    return docs::countItems(db_, kItems, transferId, true);
}

QCoro::Task<> StockTransferItemLocalService::markItemsUploaded(
    QList<StockTransferItemModel> items) {
    return docs::markItemsUploaded(db_, kItems, std::move(items));
}

QCoro::Task<QList<qint64>> StockTransferItemLocalService::getUnreadableNotUploadedItems(
    qint64 transferId) {
    return docs::unreadableItems(db_, kItems, transferId);
}
