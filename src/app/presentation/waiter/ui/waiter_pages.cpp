/*
 * Registers the waiter's home and order pages with the navigation, each as a route entry whose
 * function creates the widget; the order page also unpacks its arguments from the route.
 */
#include "app/presentation/waiter/screens/waiter_home_screen.h"
#include "app/presentation/waiter/screens/waiter_order_screen.h"
#include "app/presentation/waiter/waiter_routes.h"
#include "app/navigation/route_args.h"
#include "app/presentation/main/ui/feature_pages.h"

FeaturePages waiterFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {52, QStringLiteral("WaiterHomeRoute"), false,
         [](const PageRoute&) -> QWidget* { return new WaiterHomeScreen; }},
        {53, QStringLiteral("WaiterOrderRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args =
                 requireArgs<WaiterOrderRouteArgs>(r, WaiterOrderRouteArgs::kName);
             // The arguments can be built without a table, so this is tested before the pointer is
             // dereferenced.
             if (!args.table)
                 throw RouteError("Missing required parameter: table of WaiterOrderRoute");
             return new WaiterOrderScreen(*args.table, args.branchId, args.waiterEmployeeId);
         }},
    };
    return pages;
}
