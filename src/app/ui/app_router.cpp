/*
 * Turns a route into its page widget. The table joins the entries written here with those of the
 * features, sorted by number, and is made once. buildPage asks the override first, then searches
 * the table by the route's name, and throws RouteError when neither has a page. Entries whose page
 * has its own controller fetch it with find and give OwnControllerPage that controller, a start
 * function or nullptr, and a function that makes the screen around it.
 */
#include "app/ui/app_router.h"

#include <algorithm>

#include "app/presentation/auth/controller/auth_cubit.h"
#include "app/presentation/auth/screens/setup_screen.h"
#include "app/presentation/auth/screens/sign_in_screen.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/main_screen.h"
#include "app/presentation/onboarding/screens/onboarding_screen.h"
#include "app/presentation/printers/screens/add_printer/add_printer_screen.h"
#include "app/presentation/printers/screens/printers/printers_screen.h"
#include "app/presentation/products/screens/product_details_screen.h"
#include "app/presentation/products/screens/product_form_screen.h"
#include "app/presentation/products/screens/products_screen.h"
#include "app/presentation/settings/screens/setting_screen.h"
#include "app/presentation/splash/screens/splash_screen.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/presentation/sync/screens/init_sync_screen.h"
#include "app/presentation/sync/screens/sync_data_screen.h"
#include "app/ui/app_feature_pages.h"
#include "app/navigation/ui/own_controller_page.h"
#include "app/service_registry.h"
#include "helper/async.h"

namespace {
// Shared by buildPage, for a name the table does not hold, and by the NotificationsRoute entry,
// which is listed but has no page.
RouteError noPageFor(const PageRoute& route) {
    return RouteError(QStringLiteral("No page for route %1").arg(route.name).toStdString());
}
}  // namespace

const QList<RouteEntry>& AppRouter::routes() {
    // The lambda runs on the first call only; later calls return the same sorted list.
    static const QList<RouteEntry> table = [] {
        QList<RouteEntry> t{
            {1, QStringLiteral("SplashRoute"), true,
             [](const PageRoute&) -> QWidget* { return new SplashScreen; }},
            {2, QStringLiteral("OnboardingRoute"), false,
             [](const PageRoute&) -> QWidget* { return new OnboardingScreen; }},
            {3, QStringLiteral("SetupRoute"), false,
             [](const PageRoute&) -> QWidget* {
                 // Held in a variable because both the page and the start function below need it.
                 auto controller = find<AuthCubit>();
                 return new OwnControllerPage<AuthCubit>(
                     controller,
                     [controller](AuthCubit& c) {
                         // The detached task can outlast the page, so it gets its own share of the
                         // controller, which lives until the set-up work ends.
                         detach(keepingAlive(controller, c.initSetupScreen()),
                                QStringLiteral("SetupRoute"));
                     },
                     [](std::shared_ptr<AuthCubit> c) -> QWidget* {
                         return new SetupScreen(std::move(c));
                     });
             }},
            {4, QStringLiteral("SignInRoute"), false,
             [](const PageRoute&) -> QWidget* {
                 // The nullptr means there is nothing to start for this page.
                 return new OwnControllerPage<AuthCubit>(
                     find<AuthCubit>(), nullptr, [](std::shared_ptr<AuthCubit> c) -> QWidget* {
                         return new SignInScreen(std::move(c));
                     });
             }},
            {5, QStringLiteral("SyncDataRoute"), false,
             [](const PageRoute&) -> QWidget* { return new SyncDataScreen; }},
            {6, QStringLiteral("MainRoute"), false,
             [](const PageRoute&) -> QWidget* {
                 // Every shell has its own screen stack.
                 return new OwnControllerPage<MainDesktopCubit>(
                     find<MainDesktopCubit>(), nullptr,
                     [](std::shared_ptr<MainDesktopCubit> c) -> QWidget* {
                         return new MainScreen(std::move(c));
                     });
             }},
            {21, QStringLiteral("InitSyncRoute"), false,
             [](const PageRoute&) -> QWidget* {
                 // Its own controller, which starts the first full download
                 // as soon as it exists.
                 return new OwnControllerPage<SyncCubit>(
                     find<SyncCubit>(),
                     [](SyncCubit& c) {
                         // Not awaited, so making the page does not wait for the download to end.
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
                 return new ProductDetailsScreen(strictProductId(r.pathParams));
             }},
            {36, QStringLiteral("ProductFormRoute"), false,
             [](const PageRoute& r) -> QWidget* {
                 // The form takes its product id from the query parameters, while the details page
                 // above takes it from the path.
                 return new ProductFormScreen(lenientProductId(r.queryParams));
             }},
            {46, QStringLiteral("NotificationsRoute"), false,
             [](const PageRoute& r) -> QWidget* { throw noPageFor(r); }},
            {48, QStringLiteral("PrintersRoute"), false,
             [](const PageRoute&) -> QWidget* { return new PrintersScreen; }},
            {50, QStringLiteral("SettingRoute"), false,
             [](const PageRoute&) -> QWidget* { return new SettingScreen; }},
            {55, QStringLiteral("AddPrinterRoute"), false,
             [](const PageRoute&) -> QWidget* { return new AddPrinterScreen; }},
        };
        for (const auto& feature : allFeaturePages()) t += feature.routes;
        // Puts the feature entries among those above: a feature route numbered 20 would land
        // between 6 and 21. std::sort does not keep the order of equal elements, so numbers must
        // be unique for a fixed order, and SplashRoute must keep the lowest one to stay first.
        std::sort(t.begin(), t.end(),
                  [](const RouteEntry& a, const RouteEntry& b) { return a.number < b.number; });
        return t;
    }();
    return table;
}

namespace {
// A static inside a function exists from its first use, so the override can be set at any moment,
// even before the table is made.
AppRouter::PageOverride& pageOverride() {
    static AppRouter::PageOverride override;
    return override;
}
}  // namespace

// Replaces the earlier override; an empty function removes it.
void AppRouter::setPageOverride(PageOverride override) { pageOverride() = std::move(override); }

// The builders above return new widgets without a parent, so the caller has to take ownership of
// the page.
QWidget* AppRouter::buildPage(const PageRoute& route) {
    // An empty std::function tests false, so without an override the search starts at once.
    if (const auto& override = pageOverride())
        if (QWidget* page = override(route)) return page;
    // The name decides, not the number. The first match wins, so of two entries with the same name
    // the one with the lower number is used.
    for (const auto& entry : routes())
        if (entry.name == route.name) return entry.build(route);
    throw noPageFor(route);
}

// Written out rather than read from the table, so it has to stay in step with the entry numbered
// 1.
PageRoute AppRouter::initialRoute() { return SplashRoute(); }
