#include "app/router/ui/feature_pages.h"

FeaturePages helpScreensFeaturePages() {
    FeaturePages pages;
    return pages;
}
