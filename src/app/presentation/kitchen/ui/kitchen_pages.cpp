/*
 * Ties the kitchen route's name to a builder that makes a new screen on every call and ignores the
 * route passed in.
 */
#include "app/presentation/kitchen/screens/kitchen_screen.h"
#include "app/presentation/main/ui/feature_pages.h"

FeaturePages kitchenFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {40, QStringLiteral("KitchenRoute"), false,
         [](const PageRoute&) -> QWidget* { return new KitchenScreen; }},
    };
    return pages;
}
