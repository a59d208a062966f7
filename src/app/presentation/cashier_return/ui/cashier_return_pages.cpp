/*
 * Registers the cashier return pages twice, as named routes and as desktop screens found by their
 * ScreenKind. Each entry unpacks its arguments and ends in the same builder or screen on both
 * paths, so a change to a builder reaches both. The return and its quantities go through
 * CashierReturnSessionGuard, while the earlier returns open directly.
 */
#include "app/presentation/cashier_return/widgets/cashier_return_session_guard.h"
#include "app/presentation/cashier_return/controller/cashier_return_screen_descs.h"
#include "app/presentation/cashier_return/screens/cashier_return_screens.h"
#include "app/presentation/returns_common/ui/return_page_args.h"
#include "app/navigation/route_args.h"
#include "app/presentation/main/ui/feature_pages.h"

namespace {

// The two screens that move money exist only while a session is open.
QWidget* guardedReturnOfInvoice(CashierInvoiceModel order) {
    // The guard calls the lambda only once its check finds an open session, which is after this
    // function has returned. The order is therefore captured by value.
    return new CashierReturnSessionGuard([order] { return new CashierReturnInvoiceScreen(order); });
}

QWidget* guardedProcessing(CashierInvoiceModel order, bool full) {
    return new CashierReturnSessionGuard(
        [order, full] { return new CashierReturnProcessingScreen(order, full); });
}

}  // namespace

FeaturePages cashierReturnFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {12, QStringLiteral("CashierReturnInvoiceRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<CashierReturnInvoiceRouteArgs>(
                 r, CashierReturnInvoiceRouteArgs::kName);
             return guardedReturnOfInvoice(
                 requireRouteModel(args.order, "order", "CashierReturnInvoiceRoute"));
         }},
        {30, QStringLiteral("CashierReturnProcessingRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<CashierReturnProcessingRouteArgs>(
                 r, CashierReturnProcessingRouteArgs::kName);
             return guardedProcessing(
                 requireRouteModel(args.order, "order", "CashierReturnProcessingRoute"),
                 args.isFullyReturn);
         }},
        {42, QStringLiteral("CashierPreviousReturnsRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<CashierPreviousReturnsRouteArgs>(
                 r, CashierPreviousReturnsRouteArgs::kName);
             // Only the code is passed; the screen's cubit finds the order and its returns from
             // it.
             return new CashierPreviousReturnsScreen(args.invoiceNumber);
         }},
    };
    // A description holds the order as a ready model, so it is passed straight on without the
    // requireRouteModel step of the routes.
    pages.desktopScreens = {
        {ScreenKind::cashierReturnInvoice,
         [](const ScreenDesc& d) -> QWidget* {
             return guardedReturnOfInvoice(
                 requireDesc<CashierReturnInvoiceScreenDesc>(d, "The return of an order").invoice);
         }},
        {ScreenKind::cashierReturnProcessing,
         [](const ScreenDesc& d) -> QWidget* {
             const auto& desc =
                 requireDesc<CashierReturnProcessingScreenDesc>(d, "The return quantities");
             return guardedProcessing(desc.invoice, desc.isFullyReturn);
         }},
        {ScreenKind::cashierPreviousReturns,
         [](const ScreenDesc& d) -> QWidget* {
             return new CashierPreviousReturnsScreen(
                 requireDesc<CashierPreviousReturnsScreenDesc>(d, "The earlier returns")
                     .invoiceNumber);
         }},
    };
    // An entry missing from one table leaves the page unregistered for that way of opening it, so
    // new pages belong in both.
    return pages;
}
