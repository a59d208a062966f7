#pragma once

#include <QString>

#include "helper/json.h"

// The price breakdown of one unit under one price-type key. AccountingService
// makes the rounded ones; document lines also build scaled ones directly.
class PriceDetailsModel {
public:
    // A tenant price type's key, "custom_price" or "min_price".
    QString priceTypeKey{};
    double priceWithOutTax = 0;
    double priceTobaccoTax = 0;
    double priceTax = 0;
    double totalPrice = 0;

    Json toJson() const;
    // For logs.
    QString toString() const;

    bool operator==(const PriceDetailsModel&) const = default;
};
