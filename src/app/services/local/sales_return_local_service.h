#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "app/data/database/database.h"
#include "app/models/sales_invoice_model.h"
#include "app/services/local/session_totals_delta.h"

// Returns against sales invoices (table sales_return_invoices); they stay on
// the device.
class SalesReturnLocalService {
public:
    explicit SalesReturnLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Insert, code, return code and (with a delta) the session's totals in
    // one transaction.
    QCoro::Task<> createReturnInvoice(Json row,
                                      std::optional<SessionTotalsDelta> delta = std::nullopt);
    // Only returns of that session and branch; a failure gives an empty list.
    QCoro::Task<QList<SalesReturnInvoicesModel>> getReturnInvoicesForInvoice(qint64 branchId,
                                                                             QString invoiceNumber,
                                                                             qint64 sessionId);

private:
    std::shared_ptr<Database> db_;
};
