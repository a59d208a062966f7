/*
 * Supplies the route entries of the two cashier pages, the selling screen and the phone cart, each
 * with a builder that turns the route's arguments into a widget.
 */
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/cashier/controller/cashier_routes.h"
#include "app/presentation/cashier/screens/cashier_screen.h"
#include "app/presentation/cashier/screens/shopping_cart_screen.h"
#include "app/presentation/main/ui/feature_pages.h"
#include "app/navigation/ui/own_controller_page.h"
#include "app/service_registry.h"
#include "helper/async.h"

namespace {

// The controller stays alive until its start-up ends, even when the page
// goes first.
QCoro::Task<> initKeepingAlive(std::shared_ptr<CashierCubit> cubit) { co_await cubit->init(); }

}  // namespace

FeaturePages cashierFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {13, QStringLiteral("CashierRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<CashierRouteArgs>(r, CashierRouteArgs::kName);
             auto controller = find<CashierCubit>();
             // The start-up callback receives only a reference, so it captures the shared_ptr as
             // well: that is what lets initKeepingAlive own the controller while init() runs.
             return new OwnControllerPage<CashierCubit>(
                 controller,
                 [controller](CashierCubit&) {
                     detach(initKeepingAlive(controller), QStringLiteral("CashierRoute"));
                 },
                 [open = args.openInvoiceScreen](std::shared_ptr<CashierCubit> c) -> QWidget* {
                     return new CashierScreen(std::move(c), open);
                 });
         }},
        {20, QStringLiteral("ShoppingCartRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<ShoppingCartRouteArgs>(r, ShoppingCartRouteArgs::kName);
             // The cart page makes no controller, and CartPanel reads the cubit in its
             // constructor, so a null one has to be refused before the screen is built.
             if (!args.cubit) throw RouteError("Missing required parameter: cubit of ShoppingCartRoute");
             return new ShoppingCartScreen(args.cubit);
         }},
    };
    return pages;
}
