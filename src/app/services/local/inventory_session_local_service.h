#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "app/data/database/database.h"
#include "app/models/inventory_session_model.h"
#include "app/services/local/unreadable_rows.h"

// Inventory counts (table inventory_sessions). Changed only by targeted
// writes, never by rewriting the whole row from a copy.
class InventorySessionLocalService {
public:
    explicit InventorySessionLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Gives the new count's id. Fails with MyException (sessionAlreadyStarted)
    // while the employee has an open count, checked in the insert's own
    // transaction.
    QCoro::Task<qint64> startNewSession(qint64 branchId, qint64 employeeId);
    QCoro::Task<std::optional<InventorySessionModel>> getCurrentOpen(qint64 employeeId);
    QCoro::Task<> closeSession(InventorySessionModel session);
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    QCoro::Task<> markClosedUploaded(qint64 id);
    QCoro::Task<std::optional<InventorySessionModel>> getById(qint64 id);
    QCoro::Task<QList<InventorySessionModel>> getAllSessions();
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<InventorySessionModel>> getAllPendingSync(UnreadableRows setAside = nullptr);
    QCoro::Task<qint64> getNotUploadedCount();

private:
    QCoro::Task<QList<InventorySessionModel>> list(QString tail, Params params = {},
                                                   UnreadableRows setAside = nullptr);
    std::shared_ptr<Database> db_;
};
