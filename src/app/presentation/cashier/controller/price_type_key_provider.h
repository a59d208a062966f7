#pragma once

#include <QString>

// A screen controller whose new lines are priced under a key of its own; the
// variable choice looks the nearest one up from its parent widget.
class PriceTypeKeyProvider {
public:
    virtual ~PriceTypeKeyProvider() = default;
    virtual QString effectivePriceTypeKey() const = 0;
};
