/*
 * Builds the tables that turn a route or a desktop screen description into a new inventory widget.
 * The plain screens ignore their argument, while the transfer display takes its transfer out of
 * it. Both paths throw a RouteError when the transfer can't be had.
 */
#include "app/presentation/inventory/screens/inventory_screen.h"
#include "app/presentation/inventory/screens/stock_transfer_screen.h"
#include "app/presentation/inventory/stock_transfer_routes.h"
#include "app/presentation/main/ui/feature_pages.h"

namespace {

// Returns a reference into the route's arguments, so it may be used only while they live. A wrong
// argument type and a null transfer end in the same error.
const StockTransferModel& displayedTransfer(const PageRoute& route) {
    const auto* args = route.argsAs<DisplayStockTransferRouteArgs>();
    if (!args || !args->transfer) throw RouteError("The transfer display needs its transfer");
    return *args->transfer;
}

}  // namespace

FeaturePages inventoryFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {47, QStringLiteral("InventoryRoute"), false,
         [](const PageRoute&) -> QWidget* { return new InventoryScreen; }},
        {49, QStringLiteral("StockTransferRoute"), false,
         [](const PageRoute&) -> QWidget* { return new StockTransferScreen; }},
        {57, QStringLiteral("DisplayStockTransferRoute"), false,
         [](const PageRoute& route) -> QWidget* {
             return new DisplayStockTransferScreen(displayedTransfer(route));
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::inventory, [](const ScreenDesc&) -> QWidget* { return new InventoryScreen; }},
        {ScreenKind::stockTransfer,
         [](const ScreenDesc&) -> QWidget* { return new StockTransferScreen; }},
        {ScreenKind::displayStockTransfer,
         [](const ScreenDesc& desc) -> QWidget* {
             // The pointer form of dynamic_cast gives null for another description type, which the
             // next line turns into a RouteError.
             const auto* display = dynamic_cast<const DisplayStockTransferScreenDesc*>(&desc);
             if (!display) throw RouteError("The transfer display needs its transfer");
             return new DisplayStockTransferScreen(display->transfer);
         }},
    };
    return pages;
}
