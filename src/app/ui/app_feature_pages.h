#pragma once

#include <vector>

#include "app/presentation/main/ui/feature_pages.h"

// Every feature's pages, in the order feature_pages.h lists them. The route
// table and the shell's desktop screens are both made from this list.
const std::vector<FeaturePages>& allFeaturePages();
