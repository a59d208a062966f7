/*
 * Registers the purchase return screens with the app, once as numbered mobile routes and once as
 * desktop screen kinds. Either kind of entry holds a function that checks the incoming route or
 * description, takes out its typed arguments and creates the screen. Both ways end in the same
 * three screen classes, so a changed constructor has to be followed in both tables.
 */
#include "app/presentation/purchase_returns/purchase_return_routes.h"
#include "app/presentation/purchase_returns/screens/purchase_return_screens.h"
#include "app/presentation/returns_common/ui/return_page_args.h"
#include "app/navigation/route_args.h"
#include "app/presentation/main/ui/feature_pages.h"

FeaturePages purchaseReturnsFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {kPurchasePreviousReturnsRouteNumber, QStringLiteral("PurchasePreviousReturnsRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             // The type and kName must belong to the same record, as the cast and the name check
             // describe one set of arguments.
             const auto& args = requireArgs<PurchasePreviousReturnsRouteArgs>(
                 r, PurchasePreviousReturnsRouteArgs::kName);
             return new PurchasePreviousReturnsScreen(args.invoiceNumber);
         }},
        {kPurchaseReturnProcessingRouteNumber, QStringLiteral("PurchaseReturnProcessingRoute"),
         false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<PurchaseReturnProcessingRouteArgs>(
                 r, PurchaseReturnProcessingRouteArgs::kName);
             // The record's model is a shared pointer that may be null, so it goes through
             // requireRouteModel, which also gets the argument and route names.
             return new PurchaseReturnProcessingScreen(
                 requireRouteModel(args.model, "model", "PurchaseReturnProcessingRoute"),
                 args.isFullyReturn);
         }},
        {kPurchaseReturnRouteNumber, QStringLiteral("PurchaseReturnRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args =
                 requireArgs<PurchaseReturnRouteArgs>(r, PurchaseReturnRouteArgs::kName);
             // Full or partial is not known yet at this point, so the invoice alone is passed.
             return new PurchaseReturnScreen(
                 requireRouteModel(args.model, "model", "PurchaseReturnRoute"));
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::purchaseReturn,
         [](const ScreenDesc& d) -> QWidget* {
             // The text names the expected description for requireDesc. The description holds the
             // invoice by value, so no pointer check is needed as for the routes.
             return new PurchaseReturnScreen(
                 requireDesc<PurchaseReturnScreenDesc>(d, "The return of a purchase invoice")
                     .invoice);
         }},
        {ScreenKind::purchaseReturnProcessing,
         [](const ScreenDesc& d) -> QWidget* {
             const auto& desc = requireDesc<PurchaseReturnProcessingScreenDesc>(
                 d, "The purchase return quantities");
             // Same argument order as the mobile entry: the invoice, then the full return flag.
             return new PurchaseReturnProcessingScreen(desc.invoice, desc.isFullyReturn);
         }},
        {ScreenKind::purchasePreviousReturns,
         [](const ScreenDesc& d) -> QWidget* {
             return new PurchasePreviousReturnsScreen(
                 requireDesc<PurchasePreviousReturnsScreenDesc>(d, "The earlier purchase returns")
                     .invoiceNumber);
         }},
    };
    return pages;
}
