#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/data/database/database.h"
#include "app/models/sync_failure.h"
#include "app/models/table_count.h"
#include "app/repository/master_data_download.h"
#include "app/services/sync/document_upload.h"
#include "app/services/sync/upload_gate.h"

class SyncApiService;
class ConfigRepository;
class PostSyncOperations;
class SessionsLocalService;
class OrderLocalService;
class CashierReturnLocalService;
class PurchaseInvoiceLocalService;
class PurchaseReturnLocalService;
class SalesInvoiceLocalService;
class OffersInvoiceLocalService;
class ExpenseInvoiceLocalService;
class InventorySessionLocalService;
class InventorySessionItemLocalService;
class StockTransferLocalService;
class StockTransferItemLocalService;

// The cloud sync of the device's data: the master-data download into the
// 22 master tables and the upload run of every document made on the device.
// One object for the whole program.
class SyncRepository : public MasterDataDownload, public DocumentUpload {
public:
    struct Services {
        std::shared_ptr<Database> db;
        std::shared_ptr<SyncApiService> api;
        std::shared_ptr<ConfigRepository> config;
        std::shared_ptr<PostSyncOperations> postSync;
        std::shared_ptr<SessionsLocalService> sessions;
        std::shared_ptr<OrderLocalService> orders;
        std::shared_ptr<CashierReturnLocalService> cashierReturns;
        std::shared_ptr<PurchaseInvoiceLocalService> purchaseInvoices;
        std::shared_ptr<PurchaseReturnLocalService> purchaseReturns;
        std::shared_ptr<SalesInvoiceLocalService> salesInvoices;
        std::shared_ptr<OffersInvoiceLocalService> offersInvoices;
        std::shared_ptr<ExpenseInvoiceLocalService> expenseInvoices;
        std::shared_ptr<InventorySessionLocalService> inventorySessions;
        std::shared_ptr<InventorySessionItemLocalService> inventoryItems;
        std::shared_ptr<StockTransferLocalService> stockTransfers;
        std::shared_ptr<StockTransferItemLocalService> stockTransferItems;
    };

    explicit SyncRepository(Services services);
    // Only the pending counts of the cashier tables work on such an object.
    explicit SyncRepository(std::shared_ptr<Database> db);
    ~SyncRepository() override;

    // ---- Master-data download -------------------------------------------
    using OnCounts = std::function<void(const TableCounts& counts)>;

    // The counts of the given tables (only our 22 names among those asked
    // for), in the answer's order, and the answer's own timestamp as
    // "yyyy-MM-ddTHH:mm:ss.zzz" local time. Writes nothing.
    struct Counts {
        TableCounts tables;
        QString timestamp;
    };
    QCoro::Task<Counts> initLoading(QStringList tables, bool getOnlyUpdate = false);

    // Every kept table read into staging, then swapped into the live tables
    // in one transaction that also sets `lastDateTimeUpdated` to its own
    // counts timestamp and applies `PostSyncOperations` (runAllWith); a
    // failure leaves the live tables and the time as they were. One download
    // at a time (FIFO).
    QCoro::Task<> fullDownload(QStringList tables, OnCounts onCounts, OnProgress onProgress);
    // Only the rows changed since `lastDateTimeUpdated`, read into staging as
    // the full download does and written over the live rows in one
    // transaction with the time and the price type: a failure writes
    // nothing. With no row changed only the time moves, to the counts'. One download at a time (FIFO), shared with fullDownload. Both
    // fail with FewerRowsThanAnnounced for a table whose pages bring, or
    // whose staged copy keeps (rows repeated), fewer rows than its count
    // (clients, keyed by phone, by the distinct cloud ids received), with
    // UnusableRowId for a row of a table keyed by an id whose id is missing
    // or unusable, and with UnreadableTableCount for a count missing or not
    // a whole number within bounds.
    QCoro::Task<> incrementalDownload(QStringList tables, OnCounts onCounts,
                                      OnProgress onProgress);
    // Whole tables page by page into the live tables, then
    // `PostSyncOperations::runAll`; never touches `lastDateTimeUpdated`.
    // The product reload goes through here and does not wait for downloads.
    QCoro::Task<> syncAllTables(QStringList tables, OnProgress onProgress) override;
    // Changed rows since `lastDateTimeUpdated`, page by page, live tables.
    QCoro::Task<> syncTables(QStringList tables, OnProgress onProgress);

    // ---- Upload run -----------------------------------------------------
    // Sends every pending document in the fixed order; returns the failures.
    // Throws only when the opening reads of pending rows fail.
    QCoro::Task<QList<SyncFailure>> uploadCasherData(const UploadGate::Guard& guard,
                                                     OnUploadProgress onProgress,
                                                     OnPending onPending = {}) override;

    // ---- Pending counts -------------------------------------------------
    // The rows of each table, in order, that have no cloud id yet (NULL or
    // empty text, as the sync screen counts them). Only `sessions`,
    // `cashier_invoices` and `cashier_invoice_returns` are taken: any other
    // name fails before a single query runs, since a name goes into the SQL.
    QCoro::Task<QList<qint64>> getNotUploadedInvoicesCount(QStringList tables);
    QCoro::Task<qint64> getNotUploadedPurchaseInvoicesCount();
    QCoro::Task<qint64> getNotUploadedPurchaseReturnsCount();
    QCoro::Task<qint64> getNotUploadedSalesInvoicesCount();
    QCoro::Task<qint64> getNotUploadedOffersInvoicesCount();
    QCoro::Task<qint64> getNotUploadedExpenseInvoicesCount();
    QCoro::Task<qint64> getNotUploadedInventorySessionsCount();
    QCoro::Task<qint64> getNotUploadedStockTransfersCount();

    // Every count above in one statement, for the sync screen.
    struct PendingCounts {
        // sessions, cashier_invoices, cashier_invoice_returns.
        QList<qint64> cashier{0, 0, 0};
        qint64 purchaseInvoices = 0;
        qint64 purchaseReturns = 0;
        qint64 salesInvoices = 0;
        qint64 offersInvoices = 0;
        qint64 expenseInvoices = 0;
        qint64 inventorySessions = 0;
        qint64 stockTransfers = 0;
        bool operator==(const PendingCounts&) const = default;
    };
    // Works on the database-only object too.
    QCoro::Task<PendingCounts> getPendingCounts();

private:
    struct DownloadState;
    Services s_;
    std::unique_ptr<DownloadState> download_;
};
