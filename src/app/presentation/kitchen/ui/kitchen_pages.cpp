#include "app/router/ui/feature_pages.h"

FeaturePages kitchenFeaturePages() {
    FeaturePages pages;
    return pages;
}
