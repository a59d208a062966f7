#include "app/router/ui/feature_pages.h"

FeaturePages waiterFeaturePages() {
    FeaturePages pages;
    return pages;
}
