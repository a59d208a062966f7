/*
 * Joins the page sets of the separate features into one list. It is built on the first call and
 * lives until the program ends, so callers may keep references into it.
 */
#include "app/ui/app_feature_pages.h"

const std::vector<FeaturePages>& allFeaturePages() {
    static const std::vector<FeaturePages> all{
        sessionsFeaturePages(), cashierFeaturePages(), checkoutFeaturePages(),
        homeFeaturePages(),     inventoryFeaturePages(), samplesFeaturePages(), cashierReturnFeaturePages(),
        salesInvoicesFeaturePages(),
        salesReturnsFeaturePages(),
        offersInvoicesFeaturePages(),
        expensesInvoicesFeaturePages(),
        purchaseInvoicesFeaturePages(),
        purchaseReturnsFeaturePages(),
        localConnectionsFeaturePages(),
        waiterFeaturePages(),
        kitchenFeaturePages(),
        helpScreensFeaturePages(),
    };
    return all;
}
