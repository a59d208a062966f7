#include "app/presentation/sales_returns/sales_return_routes.h"
#include "app/presentation/sales_returns/screens/sales_return_screens.h"
#include "app/router/route_args.h"
#include "app/router/ui/feature_pages.h"

namespace {

const SalesInvoiceModel& requireInvoice(const std::shared_ptr<const SalesInvoiceModel>& invoice,
                                        const char* route) {
    if (!invoice)
        throw RouteError(QStringLiteral("Missing required parameter: invoice of %1")
                             .arg(QString::fromLatin1(route))
                             .toStdString());
    return *invoice;
}

template <typename D>
const D& requireDesc(const ScreenDesc& desc, const char* what) {
    auto* d = dynamic_cast<const D*>(&desc);
    if (!d) throw RouteError(std::string(what) + " needs its screen description");
    return *d;
}

}  // namespace

FeaturePages salesReturnsFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {54, QStringLiteral("SalesReturnInvoiceRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args =
                 requireArgs<SalesReturnInvoiceRouteArgs>(r, SalesReturnInvoiceRouteArgs::kName);
             return new SalesReturnInvoiceScreen(
                 requireInvoice(args.invoice, "SalesReturnInvoiceRoute"));
         }},
        {56, QStringLiteral("SalesReturnProcessingRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args = requireArgs<SalesReturnProcessingRouteArgs>(
                 r, SalesReturnProcessingRouteArgs::kName);
             return new SalesReturnProcessingScreen(
                 requireInvoice(args.invoice, "SalesReturnProcessingRoute"), args.isFullyReturn);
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
             const auto& desc =
                 requireDesc<SalesReturnProcessingScreenDesc>(d, "The return quantities");
             return new SalesReturnProcessingScreen(desc.invoice, desc.isFullyReturn);
         }},
    };
    return pages;
}
