/*
 * Registers the quotation list, creation and display pages twice, once as numbered routes and once
 * as desktop screens keyed by ScreenKind. Each entry is a factory that builds a new widget without
 * a parent on each call. The two display factories take the quotation from the route arguments or
 * the screen descriptor and throw RouteError when it is absent.
 */
#include "app/presentation/offers_invoices/offers_invoice_routes.h"
#include "app/presentation/offers_invoices/screens/creation_offers_invoice_screen.h"
#include "app/presentation/offers_invoices/screens/offers_invoices_screens.h"
#include "app/navigation/route_args.h"
#include "app/presentation/main/ui/feature_pages.h"

namespace {

// The result refers to the quotation held through the route's arguments; the display screen takes
// it by value, so the reference is needed only while that screen is being constructed.
const OffersInvoiceModel& shownOffersInvoice(const PageRoute& route) {
    const auto* args = route.argsAs<DisplayOffersInvoiceRouteArgs>();
    if (!args || !args->invoice) throw RouteError("The quotation display needs its quotation");
    return *args->invoice;
}

}  // namespace

FeaturePages offersInvoicesFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {23, QStringLiteral("OffersInvoiceRoute"), false,
         [](const PageRoute&) -> QWidget* { return new OffersInvoiceScreen; }},
        {31, QStringLiteral("CreationOffersInvoiceRoute"), false,
         [](const PageRoute&) -> QWidget* { return new CreationOffersInvoiceScreen; }},
        {32, QStringLiteral("DisplayOffersInvoiceRoute"), false,
         [](const PageRoute& route) -> QWidget* {
             return new DisplayOffersInvoiceScreen(shownOffersInvoice(route));
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::offersInvoice,
         [](const ScreenDesc&) -> QWidget* { return new OffersInvoiceScreen; }},
        {ScreenKind::creationOffersInvoice,
         [](const ScreenDesc&) -> QWidget* { return new CreationOffersInvoiceScreen; }},
        {ScreenKind::displayOffersInvoice,
         [](const ScreenDesc& desc) -> QWidget* {
             // The descriptor arrives as its base type, so one of another class gives null here
             // and ends in RouteError.
             const auto* display = dynamic_cast<const DisplayOffersInvoiceScreenDesc*>(&desc);
             if (!display) throw RouteError("The quotation display needs its quotation");
             return new DisplayOffersInvoiceScreen(display->invoice);
         }},
    };
    return pages;
}
