#include "app/router/ui/feature_pages.h"

FeaturePages offersInvoicesFeaturePages() {
    FeaturePages pages;
    return pages;
}
