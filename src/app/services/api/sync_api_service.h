#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/api/expense_invoice_uploader.h"
#include "helper/json.h"

class DioClient;
namespace master_data {
class DecodedPage;
class PageColumns;
}
class SessionModel;
class CashierInvoiceModel;
class CashierReturnInvoiceModel;
class PurchaseInvoiceModel;
class PurchaseReturnInvoicesModel;
class SalesInvoiceModel;
class OffersInvoiceModel;
class ExpenseInvoiceModel;
class InventorySessionModel;
class InventorySessionItemModel;
class StockTransferModel;
class StockTransferItemModel;

// The cloud side of synchronisation: the two download reads and one upload
// call per document kind. A status the endpoint does not accept fails with
// the answer's message; a success whose payload is not the expected shape
// fails the same way, so callers never see half-read data.
class SyncApiService : public ExpenseInvoiceUploader {
public:
    explicit SyncApiService(std::shared_ptr<DioClient> client);
    ~SyncApiService() override = default;

    static constexpr int kPageLimit = 100;
    // Some endpoints answer a create with 201, some accept only 200.
    enum class Accepts { okOnly, okOrCreated };

    QCoro::Task<Json> getTotalCounts(QStringList tables, std::optional<QDateTime> lastUpdated);
    // Pages count from 1.
    QCoro::Task<std::vector<Json>> getTableData(QString table, int page,
                                                std::optional<QDateTime> lastUpdated);
    // The same page read straight into the bound values of `columns` on a
    // pool thread (master_data::decodePage), failing as getTableData does:
    // text that does not read is an UnreadableAnswer, another shape the
    // generic ApiExceptionMessage. It is fetchTablePage, then readTablePage.
    QCoro::Task<master_data::DecodedPage> getTablePage(
        QString table, int page, std::optional<QDateTime> lastUpdated,
        std::shared_ptr<const master_data::PageColumns> columns);
    // The page's answer, its status checked, as JSON text not yet read.
    QCoro::Task<QByteArray> fetchTablePage(QString table, int page,
                                           std::optional<QDateTime> lastUpdated);
    // Reads a fetched page on a pool thread; starts at once when called.
    static QCoro::Task<master_data::DecodedPage> readTablePage(
        QByteArray body, std::shared_ptr<const master_data::PageColumns> columns);

    // Remote ids are 0 when the answer carries none.
    QCoro::Task<qint64> createSession(SessionModel session);
    QCoro::Task<bool> closeSession(SessionModel session);
    QCoro::Task<Json> createCashierInvoice(CashierInvoiceModel order, qint64 sessionRemoteId);
    QCoro::Task<qint64> createCashierReturnInvoice(CashierReturnInvoiceModel invoice,
                                                   qint64 sessionRemoteId);
    QCoro::Task<qint64> createSupplierInvoice(PurchaseInvoiceModel invoice);
    QCoro::Task<qint64> createSupplierCreditNote(PurchaseReturnInvoicesModel invoice);
    QCoro::Task<qint64> createSalesInvoice(SalesInvoiceModel invoice);
    QCoro::Task<qint64> createQuotation(OffersInvoiceModel invoice);
    QCoro::Task<qint64> createExpenseInvoice(ExpenseInvoiceModel invoice) override;
    QCoro::Task<qint64> createInventorySession(InventorySessionModel session);
    QCoro::Task<bool> addInventorySessionItems(qint64 remoteId,
                                               QList<InventorySessionItemModel> items);
    QCoro::Task<bool> closeInventorySession(InventorySessionModel session);
    QCoro::Task<qint64> createStockTransfer(StockTransferModel transfer);
    QCoro::Task<bool> addStockTransferItems(qint64 remoteId, QList<StockTransferItemModel> items);
    QCoro::Task<bool> submitStockTransfer(StockTransferModel transfer);

    // The request bodies, built when the request is.
    static Json sessionBody(const SessionModel& session);
    static Json closeSessionBody(const SessionModel& session);
    static Json cashierInvoiceBody(const CashierInvoiceModel& order, qint64 sessionRemoteId);
    static Json cashierReturnBody(const CashierReturnInvoiceModel& invoice, qint64 sessionRemoteId);

private:
    // Posts the body; a status it does not accept fails with the answer's
    // message. Gives the answer's "data" (null when missing).
    QCoro::Task<Json> postAccepted(QString path, Json body, Accepts accepted);
    QCoro::Task<qint64> postForId(QString path, Json body);

    std::shared_ptr<DioClient> client_;
};
