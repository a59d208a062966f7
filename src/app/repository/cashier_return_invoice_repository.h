#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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

    // A return of `returnItems` (the lines with the quantities going back,
    // stored in their cart-line JSON form) of `order`, filed under its
    // lookup code. Its amounts are priced where it is written, against the
    // order's returns stored by then (CashierReturnAmounts); a line above
    // what is left of it fails with MyException(invalidReturnQuantity) and
    // nothing is written.
    QCoro::Task<> createReturnInvoice(CashierInvoiceModel order,
                                      QList<CashierCartItem> returnItems);
    // Returns of the order in the current session and its branch, newest
    // first; empty without one or on failure.
    QCoro::Task<QList<CashierReturnInvoiceModel>> getReturnInvoicesForInvoice(
        QString originalInvoiceCode);
    // Every return of the order on the device, whatever its session and
    // branch, newest first; failures are logged and passed on.
    QCoro::Task<QList<CashierReturnInvoiceModel>> getAllReturnInvoicesForInvoice(
        QString originalInvoiceCode);
    QCoro::Task<QSet<QString>> getInvoiceCodesWithReturns(QStringList invoiceCodes);
    // The order whose returns are filed under the code; none when it is not
    // stored or cannot be read (logged).
    QCoro::Task<std::optional<CashierInvoiceModel>> findOrderOfReturns(QString originalInvoiceCode);

private:
    std::shared_ptr<CashierReturnLocalService> returns_;
    std::shared_ptr<SessionsLocalService> sessions_;
    std::shared_ptr<ConfigRepository> config_;
};
