#include "app/services/local/inventory_session_local_service.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/document_code.h"
#include "app/core/utils/my_exception.h"
#include "app/services/local/document_service_helpers.h"
#include "helper/clock.h"
#include "helper/collections.h"
#include "helper/dates.h"

namespace {

const QString kTable = QStringLiteral("inventory_sessions");

// Created online, close uploaded and every item uploaded: nothing to send.
const QString kPending = QStringLiteral(
    "(s.remote_id IS NULL OR (s.end_date IS NOT NULL AND (s.is_closed_uploaded IS NULL OR "
    "s.is_closed_uploaded = 0)) OR EXISTS (SELECT 1 FROM inventory_session_items i WHERE "
    "i.inventory_session_id = s.id AND i.is_uploaded = 0))");

}  // namespace

QCoro::Task<QList<InventorySessionModel>> InventorySessionLocalService::list(
    QString tail, Params params, UnreadableRows setAside) {
    const Rows rows = co_await db_->query(
        QStringLiteral("SELECT ") + docs::withEmployeeAndBranchSelect() + QStringLiteral(" FROM ") +
            docs::withEmployeeAndBranchFrom(kTable) + tail,
        std::move(params));
    co_return readRows<InventorySessionModel>(
        rows,
        [](const Json& row) { return InventorySessionModel::fromDb(docs::nestEmployeeAndBranch(row)); },
        setAside, "code");
}

QCoro::Task<qint64> InventorySessionLocalService::startNewSession(qint64 branchId,
                                                                  qint64 employeeId) {
    const QString deviceId = registeredDeviceId();
    Json row{{"employee_id", employeeId},
             {"branch_id", branchId},
             {"start_date", toIsoString(Clock::now())},
             {"status", "open"}};
    // Read here: the table of texts belongs to the UI thread.
    const QString alreadyStarted = t.sessionAlreadyStarted;
    // The check runs in the insert's own job: two starts queued back to back
    // (a double tap) cannot both find no open count.
    auto job = [row = std::move(row), deviceId, employeeId, alreadyStarted](Tx& tx) {
        if (!tx.query(QStringLiteral("SELECT 1 FROM inventory_sessions WHERE employee_id = ? AND "
                                     "end_date IS NULL AND status = 'open' LIMIT 1"),
                      {employeeId})
                 .empty())
            throw MyException(alreadyStarted);
        return docs::insertWithCode(tx, kTable, row, DocumentCodePrefix::inventorySession, deviceId)
            .id;
    };
    co_return co_await db_->transaction(std::move(job));
}

QCoro::Task<std::optional<InventorySessionModel>> InventorySessionLocalService::getCurrentOpen(
    qint64 employeeId) {
    const Params params{employeeId};
    co_return firstOrNull(co_await list(
        QStringLiteral(" WHERE s.employee_id = ? AND s.end_date IS NULL AND s.status = 'open' "
                       "ORDER BY s.start_date DESC LIMIT 1"),
        params));
}

QCoro::Task<> InventorySessionLocalService::closeSession(InventorySessionModel session) {
    return docs::setColumns(db_, kTable,
                            Json{{"end_date", toIsoString(Clock::now())}, {"status", "closed"}},
                            session.id);
}

QCoro::Task<> InventorySessionLocalService::setRemoteId(qint64 id, qint64 remoteId) {
    return docs::setColumns(db_, kTable, Json{{"remote_id", remoteId}}, id);
}

QCoro::Task<> InventorySessionLocalService::markClosedUploaded(qint64 id) {
    return docs::setColumns(db_, kTable, Json{{"is_closed_uploaded", 1}}, id);
}

QCoro::Task<std::optional<InventorySessionModel>> InventorySessionLocalService::getById(qint64 id) {
    const Params params{id};
    co_return firstOrNull(co_await list(QStringLiteral(" WHERE s.id = ? LIMIT 1"), params));
}

QCoro::Task<QList<InventorySessionModel>> InventorySessionLocalService::getAllSessions() {
    return list(QStringLiteral(" ORDER BY s.start_date DESC"));
}

QCoro::Task<QList<InventorySessionModel>> InventorySessionLocalService::getAllPendingSync(
    UnreadableRows setAside) {
    return list(QStringLiteral(" WHERE ") + kPending + QStringLiteral(" ORDER BY s.start_date ASC"),
                {}, std::move(setAside));
}

QCoro::Task<qint64> InventorySessionLocalService::getNotUploadedCount() {
    co_return docs::firstInt(co_await db_->query(QStringLiteral(
        "SELECT COUNT(*) as count FROM inventory_sessions WHERE remote_id IS NULL OR "
        "(end_date IS NOT NULL AND (is_closed_uploaded IS NULL OR is_closed_uploaded = 0)) OR "
        "id IN (SELECT inventory_session_id FROM inventory_session_items WHERE is_uploaded = 0)")));
}
