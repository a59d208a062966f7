/*
 * Offers the local connections screen in two ways: as numbered route 28, and through the desktop
 * shell's table from screen kind to builder function.
 */
#include "app/presentation/local_connections/screens/local_connections_setting_screen.h"
#include "app/presentation/main/ui/feature_pages.h"

FeaturePages localConnectionsFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {28, QStringLiteral("LocalConnectionsSettingRoute"), false,
         [](const PageRoute&) -> QWidget* { return new LocalConnectionsSettingScreen; }},
    };
    pages.desktopScreens = {
        {ScreenKind::localConnectionsSetting, &buildLocalConnectionsSettingScreen},
    };
    return pages;
}
