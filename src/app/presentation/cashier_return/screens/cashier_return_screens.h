#pragma once

#include "app/models/cashier_invoice_model.h"
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/presentation/returns_common/screens/return_screen_bases.h"

// The order's lines with what remains returnable, the choice of a full or a
// partial return (once a session is open) and, on the desktop, the order's
// earlier returns.
using CashierReturnInvoiceScreen = ReturnInvoiceScreen<CashierReturnCubit, CashierInvoiceModel>;

// The return quantities of each line, the running total and the save.
using CashierReturnProcessingScreen =
    ReturnProcessingScreen<CashierReturnCubit, CashierInvoiceModel>;

// The earlier returns of an order, by the order's return key.
using CashierPreviousReturnsScreen = PreviousReturnsScreen<CashierReturnCubit>;
