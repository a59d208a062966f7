#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/models/cashier_invoice_model.h"
#include "helper/json.h"

class CashierReturnLocalService;
class ConfigRepository;
class SessionsLocalService;

// Cashier returns: stored in the current session, whose return totals grow
// in the same transaction.
class CashierReturnInvoiceRepository {
public:
    CashierReturnInvoiceRepository(std::shared_ptr<CashierReturnLocalService> returns,
                                   std::shared_ptr<SessionsLocalService> sessions,
                                   std::shared_ptr<ConfigRepository> config);

    // The lines carry the returned quantities; they are stored in their
    // cart-line JSON form.
    QCoro::Task<> createReturnInvoice(QString originalInvoiceCode, QList<CashierCartItem> returnItems,
                                      double totalReturnAmount, double totalTaxAmount);
    // Returns of the order in the current session and its branch, newest
    // first; empty without one or on failure.
    QCoro::Task<QList<CashierReturnInvoiceModel>> getReturnInvoicesForInvoice(
        QString originalInvoiceCode);
    // Every return of the order on the device, whatever its session and
    // branch, newest first; failures are logged and passed on.
    QCoro::Task<QList<CashierReturnInvoiceModel>> getAllReturnInvoicesForInvoice(
        QString originalInvoiceCode);
    QCoro::Task<QSet<QString>> getInvoiceCodesWithReturns(QStringList invoiceCodes);

private:
    std::shared_ptr<CashierReturnLocalService> returns_;
    std::shared_ptr<SessionsLocalService> sessions_;
    std::shared_ptr<ConfigRepository> config_;
};
