#pragma once

#include <QString>

#include "helper/json.h"

// The price breakdown of one unit under one price-type key. AccountingService
// makes the rounded ones; document lines also build scaled ones directly.
class PriceDetailsModel {
public:
    // A tenant price type's key, "custom_price" or "min_price".
    QString price_type_key{};
    double price_with_out_tax = 0;
    double price_tobacco_tax = 0;
    double price_tax = 0;
    double total_price = 0;

    Json toJson() const;
    // For logs.
    QString toString() const;

    bool operator==(const PriceDetailsModel&) const = default;
};
