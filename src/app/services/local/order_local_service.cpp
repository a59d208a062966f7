#include "app/services/local/order_local_service.h"

#include <stdexcept>

#include "app/core/utils/document_code.h"
#include "app/data/database/database.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/parse.h"

namespace {

const QString kOrdersTable = QStringLiteral("cashier_invoices");
const QString kOrderRemoteId = QStringLiteral("remote_id");

}  // namespace

QCoro::Task<QList<CashierInvoiceModel>> OrderLocalService::list(QString sql, Params params,
                                                                 UnreadableRows setAside) {
    co_return readRows<CashierInvoiceModel>(co_await db_->query(std::move(sql), std::move(params)),
                                            &CashierInvoiceModel::fromJson, setAside,
                                            "invoice_number");
}

QCoro::Task<CashierInvoiceModel> OrderLocalService::createNewOrder(
    Json row, std::optional<SessionTotalsDelta> delta) {
    const QString deviceId = registeredDeviceId();
    auto job = [row = std::move(row), delta, deviceId](Tx& tx) {
        const auto saved =
            docs::insertWithCode(tx, kOrdersTable, row, DocumentCodePrefix::cashierInvoice, deviceId);
        Rows stored =
            tx.query(QStringLiteral("SELECT * FROM cashier_invoices WHERE id = ?"), {saved.id});
        if (stored.empty()) throw std::runtime_error("Failed to create new order");
        CashierInvoiceModel order = CashierInvoiceModel::fromJson(stored.front());
        if (delta) applySessionTotals(tx, order.sessionId, *delta);
        return order;
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<Num> OrderLocalService::getMaxOrderNumber(qint64 branchId, qint64 sessionId) {
    const Params params{branchId, sessionId};
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT MAX(CAST(invoice_number AS INTEGER)) as max_invoice_number "
                       "FROM cashier_invoices WHERE branch_id = ? AND session_id = ? "
                       "AND invoice_number GLOB '[0-9]*'"),
        params);
    if (rows.empty()) co_return Num(0);
    co_return Parse::toNumOrZero(rows.front().value("max_invoice_number", Json()));
}

QCoro::Task<bool> OrderLocalService::hasOrders(qint64 branchId, qint64 sessionId) {
    const Params params{branchId, sessionId};
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT 1 AS found FROM cashier_invoices WHERE branch_id = ? AND "
                       "session_id = ? LIMIT 1"),
        params);
    co_return !rows.empty();
}

QCoro::Task<PaginationResultModel<CashierInvoiceModel>> OrderLocalService::getOrdersPaginated(
    std::optional<qint64> branchId, std::optional<QDateTime> startDate, qint64 page, QString search,
    std::optional<QDateTime> endDate, std::optional<qint64> sessionId) {
    docs::PagedQuery query;
    query.select = QStringLiteral("*");
    query.from = kOrdersTable;
    query.orderBy = QStringLiteral("id DESC");
    query.key = QStringLiteral("id");
    query.rule = docs::PageCountRule::atLeastOne;
    auto& c = query.conditions;
    const QString text = search.trimmed();
    if (!text.isEmpty())
        c.addSearch({QStringLiteral("client"), QStringLiteral("code"),
                     QStringLiteral("invoice_number"), QStringLiteral("CAST(session_id AS TEXT)"),
                     QStringLiteral("CAST(id AS TEXT)"), QStringLiteral("CAST(remote_id AS TEXT)")},
                    text);
    if (branchId && *branchId > 0) c.add(QStringLiteral("branch_id = ?"), {*branchId});
    if (sessionId) c.add(QStringLiteral("session_id = ?"), {*sessionId});
    c.addDateFrom(QStringLiteral("created_at"), startDate);
    c.addDateTo(QStringLiteral("created_at"), endDate);
    const docs::PagedRows paged = co_await docs::fetchPage(db_, std::move(query), page);
    co_return docs::toPage<CashierInvoiceModel>(paged, &CashierInvoiceModel::fromJson);
}

QCoro::Task<QList<CashierInvoiceModel>> OrderLocalService::getOrdersBySession(qint64 sessionId) {
    return list(QStringLiteral(
                    "SELECT * FROM cashier_invoices WHERE session_id = ? ORDER BY created_at ASC"),
                {sessionId});
}

QCoro::Task<QList<CashierInvoiceModel>> OrderLocalService::getNotUploadedBySession(
    qint64 sessionId) {
    return list(QStringLiteral("SELECT * FROM cashier_invoices WHERE session_id = ? AND "
                               "(remote_id IS NULL OR remote_id = 0) ORDER BY id ASC"),
                {sessionId});
}

QCoro::Task<QList<CashierInvoiceModel>> OrderLocalService::getAllNotCreatedOnline(
    UnreadableRows setAside) {
    return list(
        QStringLiteral("SELECT * FROM cashier_invoices WHERE remote_id IS NULL OR "
                       "remote_id = 0 ORDER BY id DESC"),
        {}, std::move(setAside));
}

QCoro::Task<> OrderLocalService::updateOrderItem(CashierInvoiceModel order) {
    co_await docs::updateWholeRow(db_, kOrdersTable, order.toJson(), order.id, QStringLiteral("order"));
}

QCoro::Task<> OrderLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setRemoteId(db_, kOrdersTable, kOrderRemoteId, id, remoteId);
}
