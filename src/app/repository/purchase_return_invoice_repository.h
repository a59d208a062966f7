#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "app/core/utils/serial_queue.h"
#include "app/models/dto/purchase_item_dto.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/purchase_return_line_keys.h"

class ConfigRepository;
class PurchaseReturnLocalService;
class SessionsLocalService;

// Returns of goods to a supplier, coded "RET-<invoice number>-<n>". They
// belong to the current session but leave its totals alone.
class PurchaseReturnInvoiceRepository {
public:
    PurchaseReturnInvoiceRepository(std::shared_ptr<PurchaseReturnLocalService> purchaseReturns,
                                    std::shared_ptr<SessionsLocalService> sessions,
                                    std::shared_ptr<ConfigRepository> config);

    // Every branch and session, newest first.
    QCoro::Task<QList<PurchaseReturnInvoicesModel>> getReturnInvoicesForInvoice(
        QString invoiceNumber);
    // Overlapping calls run one after another, so no two returns of an
    // invoice share a code.
    QCoro::Task<> createReturnInvoice(QString invoiceNumber, qint64 invoiceRemoteId,
                                      QList<PurchaseItemDto> items, double totalReturnAmount);
    // The same, refused with MyException(invalidReturnQuantity) when the
    // invoice's earlier returns, read again in the storing transaction, and
    // these items together exceed what the invoice bought of a line: two
    // screens saving at once cannot both return the last units.
    QCoro::Task<> createReturnInvoice(QString invoiceNumber, qint64 invoiceRemoteId,
                                      QList<PurchaseItemDto> items, double totalReturnAmount,
                                      PurchaseReturnLineKeys invoiceLines);

private:
    std::shared_ptr<PurchaseReturnLocalService> purchaseReturns_;
    std::shared_ptr<SessionsLocalService> sessions_;
    std::shared_ptr<ConfigRepository> config_;
    SerialQueue creates_;
};
