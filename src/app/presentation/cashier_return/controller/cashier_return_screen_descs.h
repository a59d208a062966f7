#pragma once

#include "app/models/cashier_invoice_model.h"
#include "app/presentation/returns_common/controller/return_screen_descs.h"

// The return of an order inside the desktop shell.
using CashierReturnInvoiceScreenDesc =
    ReturnInvoiceScreenDescOf<CashierInvoiceModel, ScreenKind::cashierReturnInvoice>;

// The quantities of a full or partial return inside the desktop shell.
using CashierReturnProcessingScreenDesc =
    ReturnProcessingScreenDescOf<CashierInvoiceModel, ScreenKind::cashierReturnProcessing>;

// An order's earlier returns inside the desktop shell, by the order's
// return key.
using CashierPreviousReturnsScreenDesc =
    PreviousReturnsScreenDescOf<ScreenKind::cashierPreviousReturns>;
