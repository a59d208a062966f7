#include "app/presentation/customers/screens/customers_screen.h"
#include "app/presentation/home/screens/home_screen.h"
#include "app/presentation/main/ui/feature_pages.h"

// The dashboard is the shell's first screen and, through its kind, the first
// tab of the mobile bottom bar; the customers screen has no menu entry and is
// reached through its route or its kind.
FeaturePages homeFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {33, QStringLiteral("CustomersRoute"), false,
         [](const PageRoute&) -> QWidget* { return new CustomersScreen; }},
    };
    pages.desktopScreens = {
        {ScreenKind::home, [](const ScreenDesc&) -> QWidget* { return new HomeScreen; }},
        {ScreenKind::customers, [](const ScreenDesc&) -> QWidget* { return new CustomersScreen; }},
    };
    return pages;
}
