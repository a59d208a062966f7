#pragma once

#include "app/models/purchase_invoice_model.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/presentation/returns_common/screens/return_screen_bases.h"

// The invoice's lines with what remains returnable, the choice of a full or
// a partial return and, on the desktop, the earlier returns.
using PurchaseReturnScreen = ReturnInvoiceScreen<PurchaseReturnCubit, PurchaseInvoiceModel>;

// The return quantities of each line, the running total and the save; the
// button stays busy while a save runs.
using PurchaseReturnProcessingScreen =
    ReturnProcessingScreen<PurchaseReturnCubit, PurchaseInvoiceModel>;

// The earlier returns of a supplier invoice number (mobile layout; the
// desktop shows them on the return screen).
using PurchasePreviousReturnsScreen = PreviousReturnsScreen<PurchaseReturnCubit>;
