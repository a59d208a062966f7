#pragma once

#include "app/core/enums/enums.h"

// The price mode of the device's local settings, as loaded by the
// configuration repository (which provides it). There is no fallback: the
// configuration must be loaded and carry local settings.
class PriceModeSource {
public:
    virtual ~PriceModeSource() = default;
    virtual PriceMode priceMode() const = 0;
};
