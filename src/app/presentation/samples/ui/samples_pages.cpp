#include "app/router/ui/feature_pages.h"

FeaturePages samplesFeaturePages() { return {}; }
