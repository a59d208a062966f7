#pragma once

#include "app/navigation/routes.h"

// The returns sample screens; nothing in the program pushes them.
struct ReturnsRoute : PageRoute {
    ReturnsRoute() : PageRoute{QStringLiteral("ReturnsRoute"), nullptr, {}, {}} {}
};

struct ReturnDetailsRoute : PageRoute {
    ReturnDetailsRoute() : PageRoute{QStringLiteral("ReturnDetailsRoute"), nullptr, {}, {}} {}
};
