#include "app/router/ui/feature_pages.h"

FeaturePages checkoutFeaturePages() { return {}; }
