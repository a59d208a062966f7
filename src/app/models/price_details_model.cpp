#include "app/models/price_details_model.h"

#include "helper/text_forms.h"

Json PriceDetailsModel::toJson() const {
    return Json{{"price_type_key", price_type_key},
                {"price_with_out_tax", price_with_out_tax},
                {"price_tobacco_tax", price_tobacco_tax},
                {"price_tax", price_tax},
                {"total_price", total_price}};
}

QString PriceDetailsModel::toString() const {
    return QStringLiteral(
               "PriceDetailsModel(priceTypeKey: %1, withOutTax: %2, tobaccoTax: %3, "
               "tax: %4, total: %5)")
        .arg(price_type_key, realText(price_with_out_tax), realText(price_tobacco_tax),
             realText(price_tax), realText(total_price));
}
