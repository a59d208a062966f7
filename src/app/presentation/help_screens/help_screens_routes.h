#pragma once

#include "app/navigation/routes.h"

// The help screens list: reached from the shell's sidebar.
struct HelpRoutesRoute : PageRoute {
    HelpRoutesRoute() : PageRoute{QStringLiteral("HelpRoutesRoute"), nullptr, {}, {}} {}
};

// The chosen display type and device, with the button that opens the display.
struct DisplayHelpRoutesRoute : PageRoute {
    DisplayHelpRoutesRoute()
        : PageRoute{QStringLiteral("DisplayHelpRoutesRoute"), nullptr, {}, {}} {}
};

// The board of orders in preparation and ready for pick-up.
struct TrackOrderRoute : PageRoute {
    TrackOrderRoute() : PageRoute{QStringLiteral("TrackOrderRoute"), nullptr, {}, {}} {}
};
