#include "app/router/ui/feature_pages.h"

FeaturePages purchaseInvoicesFeaturePages() {
    FeaturePages pages;
    return pages;
}
