#include "app/presentation/sales_returns/ui/open_sales_return.h"

QCoro::Task<> openSalesReturnInvoice(QWidget*, SalesInvoiceModel) { co_return; }
