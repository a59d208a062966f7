#include "app/router/ui/feature_pages.h"

FeaturePages expensesInvoicesFeaturePages() {
    FeaturePages pages;
    return pages;
}
