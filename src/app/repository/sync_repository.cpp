/*
 * Counts the documents still waiting for upload and sets up the repository object. Cashier tables
 * can be counted one query each, from a list of names checked against a constant. The full set is
 * counted in one statement, whose SQL and whose result are both driven by the same constant table,
 * so its order ties the query to the fields filled at the end.
 */
#include "app/repository/sync_repository.h"

#include <algorithm>
#include <stdexcept>

#include "app/repository/sync_download_state.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QStringList kCashierTables{QStringLiteral("sessions"), QStringLiteral("cashier_invoices"),
                                 QStringLiteral("cashier_invoice_returns")};

// Each kind's pending rows as its own count reads them (the cashier tables
// above, and each document service's getNotUploadedCount), as one column.
struct PendingColumn {
    const char* column;
    const char* table;
    const char* where;
    // Logged under the name of the kind's own count.
    const char* operation;
};
// The order is fixed: getPendingCounts reads the counts by position, so a new entry goes at the
// end or the indexes there must move with it. The conditions differ by kind: some treat empty text
// as no cloud id, others 0. A stock transfer counts only once submitted, and then even with a
// remote_id if one of its items has is_uploaded = 0.
constexpr PendingColumn kPendingColumns[] = {
    {"sessions", "sessions", "remote_id IS NULL OR remote_id = ''",
     "getNotUploadedInvoicesCount"},
    {"cashier_invoices", "cashier_invoices", "remote_id IS NULL OR remote_id = ''",
     "getNotUploadedInvoicesCount"},
    {"cashier_invoice_returns", "cashier_invoice_returns", "remote_id IS NULL OR remote_id = ''",
     "getNotUploadedInvoicesCount"},
    {"purchase_invoices", "purchase_invoices", "remoteId IS NULL OR remoteId = 0",
     "getNotUploadedPurchaseInvoicesCount"},
    {"purchase_return_invoices", "purchase_return_invoices", "remote_id IS NULL OR remote_id = 0",
     "getNotUploadedPurchaseReturnsCount"},
    {"sales_invoices", "sales_invoices", "remoteId IS NULL OR remoteId = 0",
     "getNotUploadedSalesInvoicesCount"},
    {"offers_invoices", "offers_invoices", "remote_id IS NULL OR remote_id = 0",
     "getNotUploadedOffersInvoicesCount"},
    {"expense_invoices", "expense_invoices", "remoteId IS NULL OR remoteId = 0",
     "getNotUploadedExpenseInvoicesCount"},
    {"inventory_sessions", "inventory_sessions",
     "remote_id IS NULL OR "
     "(end_date IS NOT NULL AND (is_closed_uploaded IS NULL OR is_closed_uploaded = 0)) OR "
     "id IN (SELECT inventory_session_id FROM inventory_session_items WHERE is_uploaded = 0)",
     "getNotUploadedInventorySessionsCount"},
    {"stock_transfers", "stock_transfers",
     "status = 'submitted' AND "
     "(remote_id IS NULL OR is_submitted_uploaded IS NULL OR is_submitted_uploaded = 0 OR "
     "id IN (SELECT stock_transfer_id FROM stock_transfer_items WHERE is_uploaded = 0))",
     "getNotUploadedStockTransfersCount"},
};

// Each entry becomes a subquery named after its column, for example (SELECT COUNT(*) FROM
// sales_invoices WHERE remoteId IS NULL OR remoteId = 0) AS sales_invoices, so the result is a
// single row with one value per kind.
QString pendingCountsSql() {
    QStringList columns;
    for (const PendingColumn& c : kPendingColumns) {
        columns << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2) AS %3")
                       .arg(QLatin1String(c.table), QLatin1String(c.where),
                            QLatin1String(c.column));
    }
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
}

}  // namespace

SyncRepository::SyncRepository(Services services)
    : s_(std::move(services)), download_(std::make_unique<DownloadState>()) {}

// Leaves every service but the database null, so methods that reach for another one must not be
// called on this object.
SyncRepository::SyncRepository(std::shared_ptr<Database> db)
    : download_(std::make_unique<DownloadState>()) {
    s_.db = std::move(db);
}

// Defined here, where DownloadState is a complete type, because the unique_ptr to it cannot be
// destroyed through the header's forward declaration.
SyncRepository::~SyncRepository() = default;

QCoro::Task<QList<qint64>> SyncRepository::getNotUploadedInvoicesCount(QStringList tables) {
    // Our own constant goes into the SQL, never the caller's text.
    QStringList known;
    // The whole list is checked before the first query. A name given twice is kept twice, so the
    // counts line up with the names by position.
    for (const QString& table : tables) {
        const auto it = std::find(kCashierTables.cbegin(), kCashierTables.cend(), table);
        if (it == kCashierTables.cend())
            throw std::invalid_argument("Not a table with pending cashier documents");
        known.append(*it);
    }
    QList<qint64> counts;
    for (const QString& table : known) {
        const Rows rows =
            co_await s_.db->query(QStringLiteral("SELECT COUNT(*) as count FROM ") + table +
                                QStringLiteral(" WHERE remote_id IS NULL OR remote_id = ''"));
        const qint64 count = docs::firstInt(rows);
        qCInfo(logFor(QStringLiteral("SyncRepository.getNotUploadedInvoicesCount"))).noquote()
            << QStringLiteral("Table: ") + table + QStringLiteral(", Not uploaded count: ") +
                   QString::number(count);
        counts.append(count);
    }
    co_return counts;
}

QCoro::Task<SyncRepository::PendingCounts> SyncRepository::getPendingCounts() {
    // Built once, at the first call; the text depends only on constants.
    static const QString sql = pendingCountsSql();
    const Rows rows = co_await s_.db->query(sql);
    // No row at all gives an empty object, and each count then falls back to 0 below.
    const Json row = rows.empty() ? Json::object() : rows.front();
    QList<qint64> values;
    for (const PendingColumn& c : kPendingColumns) {
        const auto it = row.find(c.column);
        const qint64 count = it == row.end() ? 0 : Parse::toIntOrZero(*it);
        qCInfo(logFor(QStringLiteral("SyncRepository.") + QLatin1String(c.operation)))
            .noquote()
            << QStringLiteral("Table: ") + QLatin1String(c.table) +
                   QStringLiteral(", Not uploaded count: ") + QString::number(count);
        values.append(count);
    }
    PendingCounts counts;
    // Positions follow kPendingColumns: 0 to 2 are the three cashier tables, 3 to 9 the other
    // kinds. The loop adds a value even for a column it does not find, so these indexes exist.
    counts.cashier = values.mid(0, 3);
    counts.purchaseInvoices = values[3];
    counts.purchaseReturns = values[4];
    counts.salesInvoices = values[5];
    counts.offersInvoices = values[6];
    counts.expenseInvoices = values[7];
    counts.inventorySessions = values[8];
    counts.stockTransfers = values[9];
    co_return counts;
}
