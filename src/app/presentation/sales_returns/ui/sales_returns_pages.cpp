/*
 * Registers the two sales return screens, once as routes and once as desktop screens. Each entry
 * is a factory that asks for its own args or description type, takes the invoice out and builds
 * the screen. Both tables build the same two screen classes, so a change of constructor has to be
 * followed in both.
 */
#include "app/presentation/returns_common/ui/return_page_args.h"
#include "app/presentation/sales_returns/sales_return_routes.h"
#include "app/presentation/sales_returns/screens/sales_return_screens.h"
#include "app/navigation/route_args.h"
#include "app/presentation/main/ui/feature_pages.h"

FeaturePages salesReturnsFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {54, QStringLiteral("SalesReturnInvoiceRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             // The args hold the invoice by a pointer that is null by default, so
             // requireRouteModel stands between it and the screen's constructor.
             const auto& args =
                 requireArgs<SalesReturnInvoiceRouteArgs>(r, SalesReturnInvoiceRouteArgs::kName);
             return new SalesReturnInvoiceScreen(
                 requireRouteModel(args.invoice, "invoice", "SalesReturnInvoiceRoute"));
         }},
        {56, QStringLiteral("SalesReturnProcessingRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<SalesReturnProcessingRouteArgs>(
                 r, SalesReturnProcessingRouteArgs::kName);
             return new SalesReturnProcessingScreen(
                 requireRouteModel(args.invoice, "invoice", "SalesReturnProcessingRoute"),
                 args.isFullyReturn);
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::salesReturnInvoice,
         [](const ScreenDesc& d) -> QWidget* {
             return new SalesReturnInvoiceScreen(
                 requireDesc<SalesReturnInvoiceScreenDesc>(d, "The return of an invoice").invoice);
         }},
        {ScreenKind::salesReturnProcessing,
         [](const ScreenDesc& d) -> QWidget* {
             // The description hands over its invoice directly, without the requireRouteModel step
             // of the routes.
             const auto& desc =
                 requireDesc<SalesReturnProcessingScreenDesc>(d, "The return quantities");
             return new SalesReturnProcessingScreen(desc.invoice, desc.isFullyReturn);
         }},
    };
    return pages;
}
