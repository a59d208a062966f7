#include "app/router/ui/feature_pages.h"

FeaturePages inventoryFeaturePages() { return {}; }
