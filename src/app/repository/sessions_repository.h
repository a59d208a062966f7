#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/repository/session_guard.h"
#include "app/models/branch_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/session_model.h"

class BranchesLocalService;
class ConfigRepository;
class OrderLocalService;
class SessionsLocalService;

// The sales sessions of the signed-in employee, read afresh from the
// configuration at every call. It is also the navigation's source of the
// current session.
class SessionsRepository : public ActiveSessionSource {
public:
    SessionsRepository(std::shared_ptr<BranchesLocalService> branches,
                       std::shared_ptr<SessionsLocalService> sessions,
                       std::shared_ptr<OrderLocalService> orders,
                       std::shared_ptr<ConfigRepository> config);

    QCoro::Task<bool> hasActiveSession() override;
    QCoro::Task<std::optional<SessionModel>> getCurrentSession() override;
    QCoro::Task<> startSession(qint64 branchId, double openingBalance);
    // Closes the stored session with this record's id from its stored totals,
    // so a sale or return booked after the record was read still counts.
    QCoro::Task<SessionModel> closeSession(SessionModel session);
    // Deletes the session only while it is open and empty as stored; fails
    // and deletes nothing otherwise.
    QCoro::Task<> deleteSession(SessionModel session);
    // Virtual so that tests can answer out of order.
    virtual QCoro::Task<PaginationResultModel<SessionModel>> getAllSessions(
        std::optional<qint64> branchId, std::optional<QDateTime> fromDate, qint64 page,
        QString search, std::optional<QDateTime> toDate);
    QCoro::Task<QList<BranchModel>> getBranchesForEmployee();
    QCoro::Task<QList<CashierInvoiceModel>> getSessionOrders(qint64 sessionId);

private:
    std::shared_ptr<BranchesLocalService> branches_;
    std::shared_ptr<SessionsLocalService> sessions_;
    std::shared_ptr<OrderLocalService> orders_;
    std::shared_ptr<ConfigRepository> config_;
};
