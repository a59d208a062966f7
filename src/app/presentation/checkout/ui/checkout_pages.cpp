/*
 * Returns a table of factories that build the cashier invoice, order display and checkout pages. A
 * route factory reads its arguments from the PageRoute, while a desktop factory gets a ScreenDesc
 * and casts it to the type it expects. No screen is built until a factory is called. Checkout is
 * reached by route alone and is wrapped in a page that is given its controller, a start step and a
 * screen builder.
 */
#include "app/presentation/main/ui/feature_pages.h"

#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen.h"
#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen_desc.h"
#include "app/presentation/cashier_invoice/screens/display_cashier_invoice_screen.h"
#include "app/presentation/checkout/controller/checkout_cubit.h"
#include "app/presentation/checkout/screens/checkout_screen.h"
#include "app/navigation/ui/own_controller_page.h"
#include "app/service_registry.h"
#include "helper/async.h"

// The factories stored in the table capture nothing, so it stays valid after this function
// returns.
FeaturePages checkoutFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {9, QStringLiteral("CashierInvoiceRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto* args = r.argsAs<CashierInvoiceRouteArgs>();
             auto* screen = args ? new CashierInvoiceScreen(args->sessionFilter, args->sessionId)
                                 : new CashierInvoiceScreen;
             // Set for the route alone; the desktop entry below builds the same screen without it.
             screen->setOwnPage(true);
             return screen;
         }},
        {11, QStringLiteral("DisplayCashierInvoiceRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto* args = r.argsAs<DisplayCashierInvoiceRouteArgs>();
             // args is tested first because the model is read through it, and the next line
             // dereferences the model.
             if (!args || !args->model) throw RouteError("DisplayCashierInvoiceRoute needs its order");
             return new DisplayCashierInvoiceScreen(*args->model);
         }},
        {19, QStringLiteral("CheckoutRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto* args = r.argsAs<CheckoutRouteArgs>();
             if (!args) throw RouteError("CheckoutRoute needs its cart");
             // The route carries the cashier's own cart: the checkout writes
             // the customer, employee, order type and discount into it.
             auto cart = std::const_pointer_cast<CashierCartModel>(args->initCart);
             // A null cart starts an empty one, whereas missing arguments throw above.
             if (!cart) cart = std::make_shared<CashierCartModel>();
             RouteCallback onCreate = args->onCreateOrder;
             return new OwnControllerPage<CheckoutCubit>(
                 find<CheckoutCubit>(),
                 [cart](CheckoutCubit& c) {
                     detach(c.init(cart), QStringLiteral("CheckoutRoute"));
                 },
                 [onCreate](std::shared_ptr<CheckoutCubit> c) -> QWidget* {
                     // onCreate is copied, not moved, so the builder still has it if it runs
                     // again.
                     return new CheckoutScreen(std::move(c), onCreate);
                 });
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::cashierInvoice,
         [](const ScreenDesc& d) -> QWidget* {
             const auto* desc = dynamic_cast<const CashierInvoiceScreenDesc*>(&d);
             if (!desc) return new CashierInvoiceScreen;
             return new CashierInvoiceScreen(desc->sessionFilter, desc->sessionId);
         }},
        {ScreenKind::displayCashierInvoice,
         [](const ScreenDesc& d) -> QWidget* {
             const auto* desc = dynamic_cast<const DisplayCashierInvoiceScreenDesc*>(&d);
             // A description of another type gives null here, where the invoice entry falls back
             // to a default screen.
             return desc ? new DisplayCashierInvoiceScreen(desc->model) : nullptr;
         }},
    };
    return pages;
}
