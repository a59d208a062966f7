/*
 * Builds the desktop menu and answers what the shell asks about it: whether an entry passes the
 * search, whether it is highlighted, and which greeting heads the app bar. Both languages' texts
 * are read when the list is built, so searching needs only the entry itself. Highlighting takes
 * the current kind from the stack and, for three of the invoice lists, lets the stack's recent
 * entries decide too.
 */
#include "app/presentation/main/controller/sidebar_menu.h"

#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "i18n/translations.h"

QList<SidebarMenuDef> sidebarMenu(const Translations& ar, const Translations& en) {
    using K = ScreenKind;
    // label and groupLabel are functions rather than texts, so one call per entry reads both
    // tables and the Arabic and English texts cannot come from different fields. Icons are given
    // relative to assets/svg/: "printer_icon.svg" becomes "assets/svg/printer_icon.svg".
    const auto entry = [&](const char* group, auto label, auto groupLabel, const char* icon, K kind,
                           bool soon = false) {
        return SidebarMenuDef{QString::fromLatin1(group),
                              label(ar),
                              label(en),
                              groupLabel(ar),
                              groupLabel(en),
                              QStringLiteral("assets/svg/") + QString::fromLatin1(icon),
                              kind,
                              soon};
    };
    // One reader per group, shared by its entries, so that entries with the same group key also
    // carry the same group texts.
    const auto general = [](const Translations& x) { return x.sidebar.general; };
    const auto cashier = [](const Translations& x) { return x.sidebar.cashier; };
    const auto invoices = [](const Translations& x) { return x.sidebar.invoices; };
    const auto products = [](const Translations& x) { return x.sidebar.productManagement; };
    const auto settings = [](const Translations& x) { return x.sidebar.settings; };
    const auto connections = [](const Translations& x) { return x.localConnections; };
    // The entries of each group stand together here; a new entry put elsewhere would split its
    // group in the returned order.
    return {
        entry("general", [](const Translations& x) { return x.sidebar.home; }, general,
              "sidebar/sidebar-1.svg", K::home),
        entry("general", [](const Translations& x) { return x.syncData; }, general,
              "refresh_icon.svg", K::syncData),
        entry("cashier", [](const Translations& x) { return x.sidebar.salesSessions; }, cashier,
              "sidebar/sales-sessions.svg", K::sessions),
        entry("cashier", [](const Translations& x) { return x.sidebar.cashierInvoices; }, cashier,
              "sidebar/cashier-Invoices.svg", K::cashierInvoice),
        entry("invoices", [](const Translations& x) { return x.sidebar.quotations; }, invoices,
              "offers_icon.svg", K::offersInvoice),
        entry("invoices", [](const Translations& x) { return x.sidebar.purchaseInvoices; },
              invoices, "sidebar/purchase-invoices.svg", K::purchaseInvoices),
        entry("invoices", [](const Translations& x) { return x.salesInvoices; }, invoices,
              "directbox-send_icon.svg", K::salesInvoices),
        entry("invoices", [](const Translations& x) { return x.expensesInvoices; }, invoices,
              "expenses_icon.svg", K::expensesInvoices),
        entry("productManagement", [](const Translations& x) { return x.sidebar.products; },
              products, "sidebar/bussiness_data_icon.svg", K::products),
        entry("productManagement", [](const Translations& x) { return x.inventory; }, products,
              "sidebar/inventory_icon.svg", K::inventory),
        entry("productManagement", [](const Translations& x) { return x.stockTransfer; }, products,
              "sidebar/returns.svg", K::stockTransfer),
        entry("settings", [](const Translations& x) { return x.printers; }, settings,
              "printer_icon.svg", K::printers),
        entry("settings", [](const Translations& x) { return x.settings; }, settings,
              "setting_icon.svg", K::setting),
        entry("connections", [](const Translations& x) { return x.localConnection; }, connections,
              "sidebar/sidebar-4.svg", K::localConnectionsSetting),
        entry("connections", [](const Translations& x) { return x.helpScreens; }, connections,
              "mirroring-screen.svg", K::helpScreens),
    };
}

bool sidebarEntryMatches(const SidebarMenuDef& entry, const QString& searchText) {
    // One matching text out of the four is enough, so a query found in a group name keeps that
    // whole group. " Print " becomes "print" and matches anywhere inside a text, not just at its
    // start.
    const QString query = searchText.trimmed().toLower();
    if (query.isEmpty()) return true;
    for (const QString* text : {&entry.labelAr, &entry.labelEn, &entry.groupAr, &entry.groupEn})
        if (text->toLower().contains(query)) return true;
    return false;
}

bool sidebarEntrySelected(const SidebarMenuDef& entry, const MainDesktopCubit& stack) {
    using K = ScreenKind;
    // A soon entry is never highlighted, even when its kind is current.
    if (entry.alwaysSoon) return false;
    const K current = stack.currentScreen()->kind;
    const auto currentIn = [current](std::initializer_list<K> kinds) {
        for (K k : kinds)
            if (k == current) return true;
        return false;
    };
    // Entries with detail or form screens stay lit while one of those is current. Three invoice
    // lists ask the stack instead, because the screen beneath can matter as much as the current
    // one: cashierReturnInvoice lights the cashier invoices only with a cashierInvoice entry near
    // the top.
    switch (entry.kind) {
        case K::cashierInvoice:
            return stack.isCashierInvoiceScreenSelected();
        case K::offersInvoice:
            return currentIn({K::offersInvoice, K::creationOffersInvoice, K::displayOffersInvoice});
        case K::purchaseInvoices:
            return stack.isPurchaseInvoicesScreenSelected();
        case K::salesInvoices:
            return stack.isSalesInvoicesScreenSelected();
        case K::expensesInvoices:
            return currentIn(
                {K::expensesInvoices, K::creationExpensesInvoice, K::displayExpensesInvoice});
        case K::products:
            return currentIn({K::products, K::productDetails, K::productForm});
        case K::stockTransfer:
            return currentIn({K::stockTransfer, K::displayStockTransfer});
        case K::printers:
            return currentIn({K::printers, K::addPrinter});
        case K::helpScreens:
            return currentIn({K::helpScreens, K::displayHelpScreens});
        // The remaining entries light only for their exact kind.
        default:
            return current == entry.kind;
    }
}

QString greetingLine(int hour, const QString* employeeName, const Translations& tr) {
    // Hour 11 is still morning, 12 to 16 afternoon, 17 onwards evening; the hours after midnight
    // count as morning.
    const QString greeting = hour < 12   ? tr.main.goodMorning
                             : hour < 17 ? tr.main.goodAfternoon
                                         : tr.main.goodEvening;
    // A null pointer means no employee; a name of blanks is treated the same, so no dangling comma
    // is left.
    if (!employeeName) return greeting;
    const QString name = employeeName->trimmed();
    return name.isEmpty() ? greeting : greeting + QStringLiteral("، ") + name;
}
