#pragma once

#include <QList>
#include <utility>
#include <vector>

#include "app/presentation/main/ui/desktop_screens.h"
#include "app/navigation/route_entry.h"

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
FeaturePages salesInvoicesFeaturePages();   // presentation/sales_invoices/ui (list, form, display)
FeaturePages salesReturnsFeaturePages();    // presentation/sales_returns/ui
FeaturePages offersInvoicesFeaturePages();  // presentation/offers_invoices/ui
FeaturePages expensesInvoicesFeaturePages();// presentation/expenses_invoices/ui
FeaturePages purchaseInvoicesFeaturePages();// presentation/purchase_invoices/ui
FeaturePages purchaseReturnsFeaturePages(); // presentation/purchase_returns/ui
FeaturePages localConnectionsFeaturePages();// presentation/local_connections/ui
FeaturePages waiterFeaturePages();          // presentation/waiter/ui
FeaturePages kitchenFeaturePages();         // presentation/kitchen/ui
FeaturePages helpScreensFeaturePages();     // presentation/help_screens/ui

