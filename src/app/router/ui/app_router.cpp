/*
 * Maps route names to the widgets that show them. The table of routes is built once, on first use,
 * and each entry carries a function that creates its page from the route's parameters. buildPage
 * looks an entry up by name and runs that function, so a page exists only once it is asked for,
 * and asking twice gives two widgets. The splash route is where navigation starts.
 */
#include "app/router/ui/app_router.h"

#include <algorithm>

#include "app/presentation/printers/screens/add_printer/add_printer_screen.h"
#include "app/presentation/printers/screens/printers/printers_screen.h"
#include "app/presentation/products/screens/product_details_screen.h"
#include "app/presentation/products/screens/product_form_screen.h"
#include "app/presentation/products/screens/products_screen.h"
#include "app/presentation/splash/screens/splash_screen.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/presentation/sync/screens/init_sync_screen.h"
#include "app/presentation/sync/screens/sync_data_screen.h"
#include "app/router/ui/own_controller_page.h"
#include "app/service_registry.h"
#include "helper/async.h"

const QList<RouteEntry>& AppRouter::routes() {
    static const QList<RouteEntry> table = [] {
        QList<RouteEntry> t{
            {1, QStringLiteral("SplashRoute"), true,
             [](const PageRoute&) -> QWidget* { return new SplashScreen; }},
            {5, QStringLiteral("SyncDataRoute"), false,
             [](const PageRoute&) -> QWidget* { return new SyncDataScreen; }},
            {21, QStringLiteral("InitSyncRoute"), false,
             [](const PageRoute&) -> QWidget* {
                 // Its own controller, which starts the first full download
                 // as soon as it exists.
                 return new OwnControllerPage<SyncCubit>(
                     find<SyncCubit>(),
                     [](SyncCubit& c) {
                         // The callback returns nothing and so cannot await the download; detach
                         // lets it run on while the page is shown.
                         detach(c.startSyncAllData(), QStringLiteral("InitSyncRoute"));
                     },
                     [](std::shared_ptr<SyncCubit> c) -> QWidget* {
                         return new InitSyncScreen(std::move(c));
                     });
             }},
            {34, QStringLiteral("ProductsRoute"), false,
             [](const PageRoute&) -> QWidget* { return new ProductsScreen; }},
            {35, QStringLiteral("ProductDetailsRoute"), false,
             [](const PageRoute& r) -> QWidget* {
                 // The product id is part of the path here, while the form below takes its id from
                 // the query parameters.
                 return new ProductDetailsScreen(strictProductId(r.pathParams));
             }},
            {36, QStringLiteral("ProductFormRoute"), false,
             [](const PageRoute& r) -> QWidget* {
                 return new ProductFormScreen(lenientProductId(r.queryParams));
             }},
            {48, QStringLiteral("PrintersRoute"), false,
             [](const PageRoute&) -> QWidget* { return new PrintersScreen; }},
            {55, QStringLiteral("AddPrinterRoute"), false,
             [](const PageRoute&) -> QWidget* { return new AddPrinterScreen; }},
        };
        // Keeps the table in number order wherever a new entry is typed in the list above.
        std::sort(t.begin(), t.end(),
                  [](const RouteEntry& a, const RouteEntry& b) { return a.number < b.number; });
        return t;
    }();
    return table;
}

QWidget* AppRouter::buildPage(const PageRoute& route) {
    // Names must match exactly, and the first match in number order wins.
    for (const auto& entry : routes())
        if (entry.name == route.name) return entry.build(route);
    // An unknown name throws, so callers never get a null page from a failed lookup.
    throw RouteError(QStringLiteral("No page for route %1").arg(route.name).toStdString());
}

PageRoute AppRouter::initialRoute() { return SplashRoute(); }
