/*
 * Supplies the builders of the sales invoice pages: the list, the creation form and the display of
 * one invoice. The same three screens are registered twice, by numbered route and by ScreenKind
 * for the desktop, and each builder makes a new widget without a parent. Only the display needs
 * data, and both of its paths throw RouteError when that is missing.
 */
#include "app/presentation/sales_invoices/sales_invoices_routes.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/display_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/sales_invoices_screen.h"
#include "app/presentation/main/ui/feature_pages.h"

namespace {

// The reference points at the invoice behind the route's arguments, so it is used at once and not
// kept.
const SalesInvoiceModel& shownSalesInvoice(const PageRoute& route) {
    const auto* args = route.argsAs<DisplaySalesInvoiceRouteArgs>();
    if (!args || !args->invoice) throw RouteError("The invoice display needs its invoice");
    return *args->invoice;
}

}  // namespace

FeaturePages salesInvoicesFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {24, QStringLiteral("SalesInvoicesRoute"), false,
         [](const PageRoute&) -> QWidget* { return new SalesInvoicesScreen; }},
        {25, QStringLiteral("CreationSalesInvoiceRoute"), false,
         [](const PageRoute&) -> QWidget* { return new CreationSalesInvoiceScreen; }},
        {26, QStringLiteral("DisplaySalesInvoiceRoute"), false,
         [](const PageRoute& route) -> QWidget* {
             return new DisplaySalesInvoiceScreen(shownSalesInvoice(route));
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::salesInvoices,
         [](const ScreenDesc&) -> QWidget* { return new SalesInvoicesScreen; }},
        {ScreenKind::creationSalesInvoice,
         [](const ScreenDesc&) -> QWidget* { return new CreationSalesInvoiceScreen; }},
        {ScreenKind::displaySalesInvoice,
         [](const ScreenDesc& desc) -> QWidget* {
             // A pointer cast gives null for another kind of description, which leads to the
             // RouteError instead of std::bad_cast.
             const auto* display = dynamic_cast<const DisplaySalesInvoiceScreenDesc*>(&desc);
             if (!display) throw RouteError("The invoice display needs its invoice");
             return new DisplaySalesInvoiceScreen(display->invoice);
         }},
    };
    return pages;
}
