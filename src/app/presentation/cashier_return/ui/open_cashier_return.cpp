/*
 * Leads into a cashier return and back out of it. Opening waits for the session check before it
 * builds the screen; leaving tries the Navigator first and falls back to the desktop shell.
 */
#include "app/presentation/cashier_return/ui/open_cashier_return.h"

#include <QPointer>
#include <QWidget>

#include "app/core/utils/provider.h"
#include "app/repository/session_guard.h"
#include "app/presentation/cashier_return/controller/cashier_return_screen_descs.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/layout_tests.h"

QCoro::Task<> openCashierReturnInvoice(QWidget* context, CashierInvoiceModel order) {
    // The widget can be destroyed while the check is awaited, so it is tested again afterwards.
    QPointer<QWidget> guard(context);
    const bool active = co_await ensureActiveSessionForCashierReturn();
    if (!active || !guard) co_return;
    // The description takes a copy because the route below moves the order away.
    auto screen = std::make_shared<CashierReturnInvoiceScreenDesc>(order);
    co_await openScreen(guard, !isMobileView(), std::move(screen),
                        CashierReturnInvoiceRoute(std::move(order)));
}

void popCashierReturnScreen(QWidget* context) {
    Navigator* nav = ContextExtentions::navigator(context);
    if (nav && nav->canPop()) {
        nav->pop();
        return;
    }
    if (auto shell = shellOf(context)) {
        // Leaving is best effort: an exception from the shell is dropped here.
        try {
            shell->popScreen();
        } catch (...) {
        }
    }
}
