#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>

#include "app/data/database/database.h"
#include "app/data/database/text_search_index.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/services/local/session_totals_delta.h"
#include "helper/json.h"
#include "helper/num.h"
#include "app/services/local/unreadable_rows.h"

// Cashier orders (table cashier_invoices).
class OrderLocalService {
public:
    explicit OrderLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Insert, code and (with a delta) the session's totals in one
    // transaction; gives the stored order.
    QCoro::Task<CashierInvoiceModel> createNewOrder(
        Json row, std::optional<SessionTotalsDelta> delta = std::nullopt);
    QCoro::Task<Num> getMaxOrderNumber(qint64 branchId, qint64 sessionId);
    // Whether the session holds any order of the branch, numbered or not.
    QCoro::Task<bool> hasOrders(qint64 branchId, qint64 sessionId);
    // Makes the search copy the searched list reads, away from the worker,
    // so the list's first search does not wait for it; see prepareTextIndex.
    QCoro::Task<bool> prepareSearch();
    // What the search copy of the orders holds.
    static TextIndexShape searchShape();
    // Puts `lines` in the place of what cashier_invoice_tallies held for
    // order `orderId` and marks the order's lines as tallied, in `tx`.
    static void storeOrderTallies(Tx& tx, qint64 orderId, const QList<CashierOrderTally>& lines);
    QCoro::Task<PaginationResultModel<CashierInvoiceModel>> getOrdersPaginated(
        std::optional<qint64> branchId, std::optional<QDateTime> startDate, qint64 page,
        QString search, std::optional<QDateTime> endDate,
        std::optional<qint64> sessionId = std::nullopt);
    QCoro::Task<QList<CashierInvoiceModel>> getOrdersBySession(qint64 sessionId);
    // Nothing when it is gone.
    QCoro::Task<std::optional<CashierInvoiceModel>> getById(qint64 id);
    QCoro::Task<QList<CashierInvoiceModel>> getNotUploadedBySession(qint64 sessionId);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<CashierInvoiceModel>> getAllNotCreatedOnline(
        UnreadableRows setAside = nullptr);
    QCoro::Task<> updateOrderItem(CashierInvoiceModel order);
    // The cloud's id alone; a missing row is no error.
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);

private:
    QCoro::Task<QList<CashierInvoiceModel>> list(QString sql, Params params = {},
                                                 UnreadableRows setAside = nullptr);
    std::shared_ptr<Database> db_;
};
