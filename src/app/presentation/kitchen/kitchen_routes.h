#pragma once

#include "app/navigation/routes.h"

// The kitchen display, a full page on both layouts with its own controller.
struct KitchenRoute : PageRoute {
    KitchenRoute() : PageRoute{QStringLiteral("KitchenRoute"), nullptr, {}, {}} {}
};
