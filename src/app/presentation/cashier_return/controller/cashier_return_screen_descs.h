#pragma once

#include <QString>

#include "app/models/cashier_invoice_model.h"
#include "app/presentation/main/controller/screen_desc.h"

// The return of an order inside the desktop shell.
struct CashierReturnInvoiceScreenDesc : ScreenDesc {
    explicit CashierReturnInvoiceScreenDesc(CashierInvoiceModel o)
        : ScreenDesc(ScreenKind::cashierReturnInvoice), order(std::move(o)) {}
    const CashierInvoiceModel order;
};

// The quantities of a full or partial return inside the desktop shell.
struct CashierReturnProcessingScreenDesc : ScreenDesc {
    CashierReturnProcessingScreenDesc(CashierInvoiceModel o, bool full)
        : ScreenDesc(ScreenKind::cashierReturnProcessing),
          order(std::move(o)),
          isFullyReturn(full) {}
    const CashierInvoiceModel order;
    const bool isFullyReturn;
};

// An order's earlier returns inside the desktop shell, by the order's
// return key.
struct CashierPreviousReturnsScreenDesc : ScreenDesc {
    explicit CashierPreviousReturnsScreenDesc(QString number)
        : ScreenDesc(ScreenKind::cashierPreviousReturns), invoiceNumber(std::move(number)) {}
    const QString invoiceNumber;
};
