#include "app/router/ui/feature_pages.h"

FeaturePages salesReturnsFeaturePages() {
    FeaturePages pages;
    return pages;
}
