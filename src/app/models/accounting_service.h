#pragma once

#include <QString>

#include "app/models/price_details_model.h"
#include "helper/json.h"
#include "helper/num.h"

class ProductVariableModel;

struct FinalPriceResult {
    double priceWithOutTax = 0;
    double tax = 0;
    double tobaccoTax = 0;
    double total = 0;

    Json toJson() const;
    bool operator==(const FinalPriceResult&) const = default;
};

// The program's one price formula: value-added tax and tobacco tax on the
// base price of one unit. Nothing else computes taxes on a price. Stateless.
class AccountingService {
public:
    static constexpr double kDefaultTaxRate = 15;
    static constexpr double kDefaultTobaccoTaxRate = 100;
    static constexpr double kMinTobaccoTax = 25;

    // Takes the tax flags and rates from the variable; a rate of 0 or less
    // means the default rate.
    static PriceDetailsModel priceTypeFromBasePrice(const QString& key, const Num& basePrice,
                                                    const ProductVariableModel& variable);

    // Each part is rounded on its own and the total once, from the unrounded
    // sum, so it may differ from the sum of the rounded parts in the last digit.
    static FinalPriceResult calculateFinalPrice(bool taxable, bool tobaccoTaxable, double basePrice,
                                                double taxRate, double tobaccoTaxRate);

    // Five decimals, halves away from zero.
    static double _round(double value);
};
