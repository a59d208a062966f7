#pragma once

#include <QList>
#include <utility>
#include <vector>

#include "app/presentation/main/ui/desktop_screens.h"
#include "app/router/ui/app_router.h"

// What one feature adds to the program: its route pages and its desktop
// screens. Each feature keeps its own list in its own folder, so features
// landing side by side never edit the same table.
struct FeaturePages {
    QList<RouteEntry> routes;
    std::vector<std::pair<ScreenKind, DesktopScreenBuilder>> desktopScreens;
};

FeaturePages sessionsFeaturePages();       // presentation/sessions/ui
FeaturePages cashierFeaturePages();        // presentation/cashier/ui
FeaturePages checkoutFeaturePages();       // presentation/checkout/ui
FeaturePages homeFeaturePages();           // presentation/home/ui (home and customers)
FeaturePages inventoryFeaturePages();      // presentation/inventory/ui
FeaturePages samplesFeaturePages();        // presentation/samples/ui
FeaturePages cashierReturnFeaturePages();  // presentation/cashier_return/ui

// Every feature's pages, in the order above.
const std::vector<FeaturePages>& allFeaturePages();
