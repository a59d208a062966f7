/*
 * Counts the cashier rows that have no cloud id yet, with one query per requested table. The names
 * are checked against a fixed list in a first pass and the queries run in a second, so one unknown
 * name fails the whole call before the database is touched.
 */
#include "app/services/sync/sync_repository.h"

#include <algorithm>
#include <stdexcept>

#include "app/services/local/document_service_helpers.h"
#include "app/services/sync/sync_download_state.h"
#include "helper/logging.h"

namespace {

const QStringList kCashierTables{QStringLiteral("sessions"), QStringLiteral("cashier_invoices"),
                                 QStringLiteral("cashier_invoice_returns")};

}  // namespace

SyncRepository::SyncRepository(Services services)
    : s_(std::move(services)), download_(std::make_unique<DownloadState>()) {}

// Sets s_.db alone, the one service the count below uses.
SyncRepository::SyncRepository(std::shared_ptr<Database> db)
    : download_(std::make_unique<DownloadState>()) {
    s_.db = std::move(db);
}

SyncRepository::~SyncRepository() = default;

QCoro::Task<QList<qint64>> SyncRepository::getNotUploadedInvoicesCount(QStringList tables) {
    // Our own constant goes into the SQL, never the caller's text.
    QStringList known;
    for (const QString& table : tables) {
        const auto it = std::find(kCashierTables.cbegin(), kCashierTables.cend(), table);
        // Thrown inside a coroutine, so the caller meets it on awaiting the task, not at the call.
        if (it == kCashierTables.cend())
            throw std::invalid_argument("Not a table with pending cashier documents");
        known.append(*it);
    }
    // One figure per requested name, in the same order: a name given twice is queried twice, and
    // an empty list gives an empty result.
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
