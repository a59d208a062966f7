#include "app/presentation/purchase_returns/purchase_return_routes.h"
#include "app/presentation/purchase_returns/screens/purchase_return_screens.h"
#include "app/router/route_args.h"
#include "app/router/ui/feature_pages.h"

namespace {

const PurchaseInvoiceModel& requireInvoice(
    const std::shared_ptr<const PurchaseInvoiceModel>& model, const char* route) {
    if (!model)
        throw RouteError(QStringLiteral("Missing required parameter: model of %1")
                             .arg(QString::fromLatin1(route))
                             .toStdString());
    return *model;
}

template <typename D>
const D& requireDesc(const ScreenDesc& desc, const char* what) {
    auto* d = dynamic_cast<const D*>(&desc);
    if (!d) throw RouteError(std::string(what) + " needs its screen description");
    return *d;
}

}  // namespace

FeaturePages purchaseReturnsFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {kPurchasePreviousReturnsRouteNumber, QStringLiteral("PurchasePreviousReturnsRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<PurchasePreviousReturnsRouteArgs>(
                 r, PurchasePreviousReturnsRouteArgs::kName);
             return new PurchasePreviousReturnsScreen(args.invoiceNumber);
         }},
        {kPurchaseReturnProcessingRouteNumber, QStringLiteral("PurchaseReturnProcessingRoute"),
         false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<PurchaseReturnProcessingRouteArgs>(
                 r, PurchaseReturnProcessingRouteArgs::kName);
             return new PurchaseReturnProcessingScreen(
                 requireInvoice(args.model, "PurchaseReturnProcessingRoute"), args.isFullyReturn);
         }},
        {kPurchaseReturnRouteNumber, QStringLiteral("PurchaseReturnRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args =
                 requireArgs<PurchaseReturnRouteArgs>(r, PurchaseReturnRouteArgs::kName);
             return new PurchaseReturnScreen(requireInvoice(args.model, "PurchaseReturnRoute"));
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::purchaseReturn,
         [](const ScreenDesc& d) -> QWidget* {
             return new PurchaseReturnScreen(
                 requireDesc<PurchaseReturnScreenDesc>(d, "The return of a purchase invoice")
                     .invoice);
         }},
        {ScreenKind::purchaseReturnProcessing,
         [](const ScreenDesc& d) -> QWidget* {
             const auto& desc = requireDesc<PurchaseReturnProcessingScreenDesc>(
                 d, "The purchase return quantities");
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
