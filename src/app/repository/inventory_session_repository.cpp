/*
 * Runs inventory counts on top of the shared stock document base. Finding, starting and closing a
 * count hand the session service's methods to the base as member pointers, while lists and lines
 * go straight to the two local services. A count is started for a branch, filled through
 * addCountedItem and then closed.
 */
#include "app/repository/inventory_session_repository.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/inventory_session_item_local_service.h"
#include "app/services/local/inventory_session_local_service.h"

QCoro::Task<std::optional<InventorySessionModel>>
InventorySessionRepository::getCurrentOpenSession() {
    return signedInDocument(&InventorySessionLocalService::getCurrentOpen);
}

QCoro::Task<QList<InventorySessionModel>> InventorySessionRepository::getAllSessions() {
    return documents_->getAllSessions();
}

QCoro::Task<InventorySessionsPage> InventorySessionRepository::getSessionsPage(qint64 page,
                                                                             QString search,
                                                                             qint64 pageSize) {
    return documents_->getSessionsPage(page, std::move(search), pageSize);
}

QCoro::Task<QList<InventorySessionItemModel>> InventorySessionRepository::getSessionItems(
    qint64 sessionId) {
    return items_->getBySessionId(sessionId);
}

QCoro::Task<InventorySessionModel> InventorySessionRepository::startSession(qint64 branchId) {
    // Holds its own pointer to the session service and a copy of the branch id instead of this, so
    // it stays valid while the start waits its turn.
    auto create = [sessions = documents_, branchId](qint64 employeeId) {
        return sessions->startNewSession(branchId, employeeId);
    };
    return startDocument(&InventorySessionLocalService::getCurrentOpen, {}, std::move(create),
                         t.sessionAlreadyStarted, t.sessionsErrorStartingSession);
}

QCoro::Task<> InventorySessionRepository::addCountedItem(qint64 branchId, double countedQuantity,
                                                         qint64 sessionId,
                                                         ProductVariableModel variable) {
    // The variable must belong to the branch being counted; otherwise this throws before a line is
    // written.
    if (variable.branchId != branchId) throw MyException(t.branch);
    // The stock quantity passed beside the counted one comes from the caller's variable and is not
    // read again here.
    co_await items_->upsertItem(countedQuantity, variable.stockQuantity.toDouble(), variable.id,
                                sessionId);
}

QCoro::Task<InventorySessionModel> InventorySessionRepository::closeSession(
    InventorySessionModel session) {
    return endDocument(std::move(session), &InventorySessionLocalService::closeSession,
                       &InventorySessionLocalService::getById, t.errorClosingSession);
}
