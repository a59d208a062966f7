#include "app/presentation/purchase_returns/ui/open_purchase_return.h"

QCoro::Task<> openPurchaseReturn(QWidget*, PurchaseInvoiceModel) { co_return; }
