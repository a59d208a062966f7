#include "app/presentation/sales_returns/ui/open_sales_return.h"

#include <QPointer>
#include <QWidget>

#include "app/core/utils/provider.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/sales_returns/sales_return_routes.h"
#include "app/navigation/ui/navigation.h"
#include "helper/layout_tests.h"

QCoro::Task<> openSalesReturnInvoice(QWidget* context, SalesInvoiceModel invoice) {
    QPointer<QWidget> guard(context);
    if (!guard) co_return;
    if (!isMobileView()) {
        if (auto shell = lookup<MainDesktopCubit>(guard)) {
            shell->setNewScreen(std::make_shared<SalesReturnInvoiceScreenDesc>(std::move(invoice)));
            co_return;
        }
    }
    co_await ContextExtentions::push(guard, SalesReturnInvoiceRoute(std::move(invoice)));
}
