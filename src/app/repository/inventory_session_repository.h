#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/inventory_session_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "app/repository/repository_support.h"
#include "app/services/local/inventory_session_local_service.h"

class BranchesLocalService;
class ConfigRepository;
class InventorySessionItemLocalService;
class InventorySessionLocalService;
class ProductLocalService;

// Inventory counts: an employee has at most one open count, which is filled
// with counted quantities and then closed.
class InventorySessionRepository : public StockDocumentRepository {
public:
    InventorySessionRepository(std::shared_ptr<BranchesLocalService> branches,
                               std::shared_ptr<InventorySessionLocalService> sessions,
                               std::shared_ptr<InventorySessionItemLocalService> items,
                               std::shared_ptr<ProductLocalService> products,
                               std::shared_ptr<ConfigRepository> config);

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

private:
    std::shared_ptr<InventorySessionLocalService> sessions_;
    std::shared_ptr<InventorySessionItemLocalService> items_;
};
