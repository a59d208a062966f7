#include "app/router/ui/feature_pages.h"

FeaturePages salesInvoicesFeaturePages() {
    FeaturePages pages;
    return pages;
}
