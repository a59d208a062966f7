#pragma once

#include "app/models/sales_invoice_model.h"
#include "app/presentation/returns_common/screens/return_screen_bases.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"

// The invoice's lines with what remains returnable, the choice of a full or
// a partial return and the invoice's earlier returns (under the card on the
// desktop, in a sheet on the mobile layout).
using SalesReturnInvoiceScreen = ReturnInvoiceScreen<SalesReturnCubit, SalesInvoiceModel>;

// The return quantities of each line, the running total and the save; a tap
// while a save runs asks the user to wait.
using SalesReturnProcessingScreen = ReturnProcessingScreen<SalesReturnCubit, SalesInvoiceModel>;
