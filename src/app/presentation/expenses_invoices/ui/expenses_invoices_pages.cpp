/*
 * Builds the table from which the expense invoice screens are created, once by numbered route and
 * once by desktop screen kind. Both ways make the same widgets without a parent or a cubit, so the
 * caller takes charge of the returned pointer. The list and the form ignore their argument, while
 * the display needs an invoice and throws RouteError without one.
 */
#include "app/presentation/expenses_invoices/expenses_invoices_routes.h"
#include "app/presentation/expenses_invoices/screens/expenses_invoices_screens.h"
#include "app/presentation/main/ui/feature_pages.h"

namespace {

// The reference is valid only while the route's arguments keep the invoice alive; the display
// screen copies it at once.
const ExpenseInvoiceModel& shownExpenseInvoice(const PageRoute& route) {
    const auto* args = route.argsAs<DisplayExpensesInvoiceRouteArgs>();
    if (!args || !args->invoice) throw RouteError("The expense invoice display needs its invoice");
    return *args->invoice;
}

}  // namespace

FeaturePages expensesInvoicesFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {37, QStringLiteral("ExpensesInvoicesRoute"), false,
         [](const PageRoute&) -> QWidget* { return new ExpensesInvoicesScreen; }},
        {38, QStringLiteral("CreationExpensesInvoiceRoute"), false,
         [](const PageRoute&) -> QWidget* { return new CreationExpensesInvoiceScreen; }},
        {39, QStringLiteral("DisplayExpensesInvoiceRoute"), false,
         [](const PageRoute& route) -> QWidget* {
             return new DisplayExpensesInvoiceScreen(shownExpenseInvoice(route));
         }},
    };
    pages.desktopScreens = {
        {ScreenKind::expensesInvoices,
         [](const ScreenDesc&) -> QWidget* { return new ExpensesInvoicesScreen; }},
        {ScreenKind::creationExpensesInvoice,
         [](const ScreenDesc&) -> QWidget* { return new CreationExpensesInvoiceScreen; }},
        {ScreenKind::displayExpensesInvoice,
         [](const ScreenDesc& desc) -> QWidget* {
             // The cast gives null for a description of another type, which ends in a RouteError.
             const auto* display = dynamic_cast<const DisplayExpensesInvoiceScreenDesc*>(&desc);
             if (!display) throw RouteError("The expense invoice display needs its invoice");
             return new DisplayExpensesInvoiceScreen(display->invoice);
         }},
    };
    return pages;
}
