#pragma once

#include "app/models/purchase_invoice_model.h"

class QWidget;

// The barcode labels of a purchase invoice: one label per unit bought.
struct PurchaseBarcodePrintDialog {
    static void show(QWidget* context, PurchaseInvoiceModel invoice);
};
