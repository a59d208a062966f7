/*
 * Fills the table of help pages: by route for the navigation and by screen kind for the desktop
 * shell. Each entry holds a factory that makes a new widget when called and ignores its argument;
 * the order board has a route but no desktop entry.
 */
#include "app/presentation/help_screens/screens/help_screens_screens.h"
#include "app/presentation/main/ui/feature_pages.h"

FeaturePages helpScreensFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {27, QStringLiteral("HelpRoutesRoute"), false,
         [](const PageRoute&) -> QWidget* { return new HelpScreensScreen; }},
        {29, QStringLiteral("DisplayHelpRoutesRoute"), false,
         [](const PageRoute&) -> QWidget* { return new DisplayHelpScreensScreen; }},
        {41, QStringLiteral("TrackOrderRoute"), false,
         [](const PageRoute&) -> QWidget* { return new TrackOrderScreen; }},
    };
    pages.desktopScreens = {
        {ScreenKind::helpScreens,
         [](const ScreenDesc&) -> QWidget* { return new HelpScreensScreen; }},
        {ScreenKind::displayHelpScreens,
         [](const ScreenDesc&) -> QWidget* { return new DisplayHelpScreensScreen; }},
    };
    return pages;
}
