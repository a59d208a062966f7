/*
 * Gathers the page lists of seven features into one list, built on the first call and shared
 * afterwards.
 */
#include "app/router/ui/feature_pages.h"

const std::vector<FeaturePages>& allFeaturePages() {
    static const std::vector<FeaturePages> all{
        sessionsFeaturePages(), cashierFeaturePages(), checkoutFeaturePages(),
        homeFeaturePages(),     inventoryFeaturePages(), samplesFeaturePages(), cashierReturnFeaturePages(),
    };
    return all;
}
