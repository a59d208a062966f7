/*
 * Turns a base price into a breakdown of tobacco tax, VAT and total: priceTypeFromBasePrice()
 * picks the rates, calculateFinalPrice() does the sums, and _round() trims each amount to five
 * decimals.
 */
#include "app/models/accounting_service.h"

#include <cmath>

#include "app/models/product_variable_model.h"

Json FinalPriceResult::toJson() const {
    return Json{{"price_with_out_tax", priceWithOutTax},
                {"price_tax", tax},
                {"price_tobacco_tax", tobaccoTax},
                {"total_price", total}};
}

PriceDetailsModel AccountingService::priceTypeFromBasePrice(const QString& key,
                                                            const Num& basePrice,
                                                            const ProductVariableModel& variable) {
    // A missing, zero or negative rate falls back to the default; exemption is set by the flags.
    const double taxRate = variable.tax.toDouble() > 0 ? variable.tax.toDouble() : kDefaultTaxRate;
    const double tobaccoRate = variable.tobaccoTax.toDouble() > 0 ? variable.tobaccoTax.toDouble()
                                                                   : kDefaultTobaccoTaxRate;
    const FinalPriceResult r = calculateFinalPrice(variable.isTaxable, variable.isTobaccoTaxable,
                                                   basePrice.toDouble(), taxRate, tobaccoRate);
    return PriceDetailsModel{key, r.priceWithOutTax, r.tobaccoTax, r.tax, r.total};
}

FinalPriceResult AccountingService::calculateFinalPrice(bool taxable, bool tobaccoTaxable,
                                                        double basePrice, double taxRate,
                                                        double tobaccoTaxRate) {
    // Written as a negation so that NaN is also turned away, along with zero and negative prices.
    if (!(basePrice > 0)) return {};
    double tobacco = 0;
    if (tobaccoTaxable) {
        tobacco = tobaccoTaxRate / 100 * basePrice;
        if (tobacco <= kMinTobaccoTax) tobacco = kMinTobaccoTax;
    }
    // VAT also applies to the tobacco tax: base 100, tobacco 50 and 10% give 15, total 165.
    const double vat = taxable ? (basePrice + tobacco) * (taxRate / 100) : 0;
    const double total = basePrice + tobacco + vat;
    // The total is rounded from unrounded parts, so it can differ slightly from their rounded sum.
    return {_round(basePrice), _round(vat), _round(tobacco), _round(total)};
}

double AccountingService::_round(double value) {
    return std::round(value * 100000) / 100000;
}
