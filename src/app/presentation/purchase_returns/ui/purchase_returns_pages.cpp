#include "app/router/ui/feature_pages.h"

FeaturePages purchaseReturnsFeaturePages() {
    FeaturePages pages;
    return pages;
}
