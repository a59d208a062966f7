#include "app/presentation/cashier_return/ui/open_cashier_return.h"

#include "helper/logging.h"

QCoro::Task<> openCashierReturnInvoice(QWidget*, CashierInvoiceModel) {
    qCWarning(logFor(QStringLiteral("CashierReturn"))) << "returns are not available yet";
    co_return;
}
