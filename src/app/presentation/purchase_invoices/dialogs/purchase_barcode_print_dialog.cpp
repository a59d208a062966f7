#include "app/presentation/purchase_invoices/dialogs/purchase_barcode_print_dialog.h"

void PurchaseBarcodePrintDialog::show(QWidget*, PurchaseInvoiceModel) {}
