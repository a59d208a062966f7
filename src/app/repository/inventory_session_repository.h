#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/inventory_session_model.h"
#include "app/models/product_variable_model.h"
#include "app/repository/repository_support.h"
#include "app/services/local/inventory_session_local_service.h"

class InventorySessionItemLocalService;

// Inventory counts: an employee has at most one open count, which is filled
// with counted quantities and then closed.
class InventorySessionRepository
    : public StockDocumentRepositoryOf<InventorySessionLocalService, InventorySessionItemLocalService> {
public:
    using StockDocumentRepositoryOf::StockDocumentRepositoryOf;

    // None with nobody signed in.
    QCoro::Task<std::optional<InventorySessionModel>> getCurrentOpenSession();
    QCoro::Task<QList<InventorySessionModel>> getAllSessions();
    // A page of the counts list with its line counts and numbers.
    QCoro::Task<InventorySessionsPage> getSessionsPage(qint64 page, QString search,
                                                       qint64 pageSize);
    QCoro::Task<QList<InventorySessionItemModel>> getSessionItems(qint64 sessionId);
    // Overlapping calls run one after another, so a double tap cannot open
    // two counts.
    QCoro::Task<InventorySessionModel> startSession(qint64 branchId);
    // Counting a variable again replaces its line.
    QCoro::Task<> addCountedItem(qint64 branchId, double countedQuantity, qint64 sessionId,
                                 ProductVariableModel variable);
    QCoro::Task<InventorySessionModel> closeSession(InventorySessionModel session);
};
