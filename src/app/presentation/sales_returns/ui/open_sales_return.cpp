/*
 * Opens the return of an invoice by giving openScreen both forms of the destination, a desktop
 * description and a route, with the layout test choosing between them.
 */
#include "app/presentation/sales_returns/ui/open_sales_return.h"

#include <QPointer>
#include <QWidget>

#include "app/core/utils/provider.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/sales_returns/sales_return_routes.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/layout_tests.h"

QCoro::Task<> openSalesReturnInvoice(QWidget* context, SalesInvoiceModel invoice) {
    QPointer<QWidget> guard(context);
    if (!guard) co_return;
    // Takes a copy, because the route below still needs the invoice and moves it.
    auto screen = std::make_shared<SalesReturnInvoiceScreenDesc>(invoice);
    co_await openScreen(guard, !isMobileView(), std::move(screen),
                        SalesReturnInvoiceRoute(std::move(invoice)));
}
