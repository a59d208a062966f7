#pragma once

#include "app/models/cashier_invoice_model.h"
#include "app/presentation/main/controller/screen_desc.h"

// One saved order shown by the desktop shell.
struct DisplayCashierInvoiceScreenDesc : ScreenDesc {
    explicit DisplayCashierInvoiceScreenDesc(CashierInvoiceModel m)
        : ScreenDesc(ScreenKind::displayCashierInvoice), model(std::move(m)) {}
    const CashierInvoiceModel model;
};
