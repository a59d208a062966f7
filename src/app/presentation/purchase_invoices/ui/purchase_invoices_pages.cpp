/*
 * Offers the purchase invoice screens in two ways, as page routes and as desktop screens, each
 * with a factory that makes a new widget per call. The list and creation screens need no input.
 * The display screen needs an invoice, which comes from the route's arguments on one path and from
 * the screen description on the other. A route without the invoice, or a description of another
 * type, throws RouteError before the screen is built.
 */
#include "app/presentation/purchase_invoices/purchase_invoice_routes.h"
#include "app/presentation/purchase_invoices/screens/creation_purchase_invoice_screen.h"
#include "app/presentation/purchase_invoices/screens/display_purchase_invoice_screen.h"
#include "app/presentation/purchase_invoices/screens/purchase_invoices_screen.h"
#include "app/navigation/route_args.h"
#include "app/presentation/main/ui/feature_pages.h"

namespace {

// Gives a reference to the model held by the route's arguments, not a copy, so use it at once, as
// the display factory does.
const PurchaseInvoiceModel& shownPurchaseInvoice(const PageRoute& route) {
    const auto& args =
        requireArgs<DisplayPurchaseInvoiceRouteArgs>(route, DisplayPurchaseInvoiceRouteArgs::kName);
    if (!args.purchaseInvoiceModel)
        throw RouteError("Missing required parameter: purchaseInvoiceModel of "
                         "DisplayPurchaseInvoiceRoute");
    return *args.purchaseInvoiceModel;
}

}  // namespace

FeaturePages purchaseInvoicesFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {15, QStringLiteral("PurchaseInvoicesRoute"), false,
         [](const PageRoute&) -> QWidget* { return new PurchaseInvoicesScreen; }},
        {16, QStringLiteral("CreationPurchaseInvoiceRoute"), false,
         [](const PageRoute&) -> QWidget* { return new CreationPurchaseInvoiceScreen; }},
        {18, QStringLiteral("DisplayPurchaseInvoiceRoute"), false,
         [](const PageRoute& route) -> QWidget* {
             return new DisplayPurchaseInvoiceScreen(shownPurchaseInvoice(route));
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::purchaseInvoices,
         [](const ScreenDesc&) -> QWidget* { return new PurchaseInvoicesScreen; }},
        {ScreenKind::creationPurchaseInvoice,
         [](const ScreenDesc&) -> QWidget* { return new CreationPurchaseInvoiceScreen; }},
        {ScreenKind::displayPurchaseInvoice,
         [](const ScreenDesc& desc) -> QWidget* {
             // The cast gives null for a description of another type; the check turns that into a
             // RouteError instead of a null dereference.
             const auto* display = dynamic_cast<const DisplayPurchaseInvoiceScreenDesc*>(&desc);
             if (!display) throw RouteError("The purchase invoice display needs its invoice");
             return new DisplayPurchaseInvoiceScreen(display->invoice);
         }},
    };
    return pages;
}
