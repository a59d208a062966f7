#include "app/router/ui/feature_pages.h"

FeaturePages homeFeaturePages() { return {}; }
