#include "app/router/ui/feature_pages.h"

FeaturePages localConnectionsFeaturePages() {
    FeaturePages pages;
    return pages;
}
