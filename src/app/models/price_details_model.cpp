/*
 * Writes a unit's price breakdown as a JSON map or as one line of text.
 */
#include "app/models/price_details_model.h"

#include "helper/text_forms.h"

Json PriceDetailsModel::toJson() const {
    return Json{{"price_type_key", priceTypeKey},
                {"price_with_out_tax", priceWithOutTax},
                {"price_tobacco_tax", priceTobaccoTax},
                {"price_tax", priceTax},
                {"total_price", totalPrice}};
}

QString PriceDetailsModel::toString() const {
    // One arg() call fills all five places in a single pass, so a key that itself contains %2 is
    // not expanded again.
    return QStringLiteral(
               "PriceDetailsModel(priceTypeKey: %1, withOutTax: %2, tobaccoTax: %3, "
               "tax: %4, total: %5)")
        .arg(priceTypeKey, realText(priceWithOutTax), realText(priceTobaccoTax),
             realText(priceTax), realText(totalPrice));
}
