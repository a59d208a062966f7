/*
 * Opens the return of a purchase invoice on the desktop stack or as a mobile route, doing nothing
 * when the context widget is null.
 */
#include "app/presentation/purchase_returns/ui/open_purchase_return.h"

#include <QPointer>
#include <QWidget>

#include "app/core/utils/provider.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/purchase_returns/purchase_return_routes.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/layout_tests.h"

QCoro::Task<> openPurchaseReturn(QWidget* context, PurchaseInvoiceModel invoice) {
    QPointer<QWidget> guard(context);
    if (!guard) co_return;
    // Copies the invoice, because the route below takes it by move.
    auto screen = std::make_shared<PurchaseReturnScreenDesc>(invoice);
    co_await openScreen(guard, !isMobileView(), std::move(screen),
                        PurchaseReturnRoute(std::move(invoice)));
}
