#include "app/repository/inventory_session_repository.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/inventory_session_item_local_service.h"
#include "app/services/local/inventory_session_local_service.h"
#include "app/services/local/product_local_service.h"

InventorySessionRepository::InventorySessionRepository(
    std::shared_ptr<BranchesLocalService> branches,
    std::shared_ptr<InventorySessionLocalService> sessions,
    std::shared_ptr<InventorySessionItemLocalService> items,
    std::shared_ptr<ProductLocalService> products, std::shared_ptr<ConfigRepository> config)
    : StockDocumentRepository(std::move(branches), std::move(products), std::move(config)),
      sessions_(std::move(sessions)),
      items_(std::move(items)) {}

QCoro::Task<std::optional<InventorySessionModel>>
InventorySessionRepository::getCurrentOpenSession() {
    const std::optional<qint64> employeeId = repo::signedInId(*config_);
    if (!employeeId) co_return std::nullopt;
    co_return co_await sessions_->getCurrentOpen(*employeeId);
}

QCoro::Task<QList<InventorySessionModel>> InventorySessionRepository::getAllSessions() {
    return sessions_->getAllSessions();
}

QCoro::Task<InventorySessionsPage> InventorySessionRepository::getSessionsPage(qint64 page,
                                                                             QString search,
                                                                             qint64 pageSize) {
    return sessions_->getSessionsPage(page, std::move(search), pageSize);
}

QCoro::Task<QList<InventorySessionItemModel>> InventorySessionRepository::getSessionItems(
    qint64 sessionId) {
    return items_->getBySessionId(sessionId);
}

QCoro::Task<InventorySessionModel> InventorySessionRepository::startSession(qint64 branchId) {
    SerialQueue::Turn turn = co_await starts_.next();
    const qint64 employeeId = repo::requireSignedIn(*config_);
    const std::optional<InventorySessionModel> open =
        co_await sessions_->getCurrentOpen(employeeId);
    if (open) throw MyException(t.sessionAlreadyStarted);
    co_await sessions_->startNewSession(branchId, employeeId);
    std::optional<InventorySessionModel> started = co_await sessions_->getCurrentOpen(employeeId);
    if (!started) throw MyException(t.sessionsErrorStartingSession);
    co_return std::move(*started);
}

QCoro::Task<> InventorySessionRepository::addCountedItem(qint64 branchId, double countedQuantity,
                                                         qint64 sessionId,
                                                         ProductVariableModel variable) {
    if (variable.branchId != branchId) throw MyException(t.branch);
    co_await items_->upsertItem(countedQuantity, variable.stockQuantity.toDouble(), variable.id,
                                sessionId);
}

QCoro::Task<InventorySessionModel> InventorySessionRepository::closeSession(
    InventorySessionModel session) {
    const qint64 id = session.id;
    co_await sessions_->closeSession(std::move(session));
    std::optional<InventorySessionModel> closed = co_await sessions_->getById(id);
    if (!closed) throw MyException(t.errorClosingSession);
    co_return std::move(*closed);
}
