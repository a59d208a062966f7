/*
 * Holds a quotation line and prices it from the variable's own price list. The line's key selects
 * a breakdown through price and priceFor, cents scales that breakdown to the line, and the four
 * amount getters each pick one figure from cents. No result is kept, so a changed key, quantity or
 * discount shows in the next call.
 */
#include "app/models/dto/offers_item_dto.h"

#include "app/models/json_fields.h"

OffersItemDto OffersItemDto::fromJson(const Json& map) {
    OffersItemDto line;
    line.product = ProductModel::fromJson(Field::object(map, "product"));
    line.variable = ProductVariableModel::fromJson(Field::object(map, "variable"));
    line.quantity = Field::numberOr(map, "quantity", Num(0));
    line.discountPercentage = Field::numberOr(map, "discountPercentage", Num(0));
    // The key is required here, while a missing quantity or discount reads as 0.
    line.priceTypeKey = Field::text(map, "price_type_key");
    return line;
}

Json OffersItemDto::toJson() const {
    return Json{{"product", product.toJson()},
                {"variable", variable.toJson()},
                {"quantity", quantity},
                {"discountPercentage", discountPercentage},
                {"price_type_key", priceTypeKey}};
}

PriceDetailsModel OffersItemDto::priceFor(const QString& key) const {
    return variable.priceByKey(key);
}

PriceDetailsModel OffersItemDto::price() const { return priceFor(priceTypeKey); }

LineCents OffersItemDto::cents() const {
    const PriceDetailsModel unit = price();
    const double q = quantity.toDouble();
    // With a unit of 22 before tax, 3.30 tax and 25.30 in total, a quantity of 2 and a 10 %
    // discount pass 50.60, 6.60, 0 tobacco tax and a discount of 2.20.
    return LineCents::ofListed(unit.totalPrice * q, unit.priceTax * q, unit.priceTobaccoTax * q,
                               unit.priceWithOutTax * (discountPercentage.toDouble() / 100));
}

Num OffersItemDto::subtotal() const {
    return Num(cents().subtotal);
}

Num OffersItemDto::discountAmount() const {
    return Num(cents().discount);
}

Num OffersItemDto::taxAmount() const {
    return Num(cents().tax);
}

Num OffersItemDto::total() const {
    return Num(cents().total);
}

QString OffersItemDto::name() const {
    const QString sku = QStringLiteral(" \n") + product.sku;
    if (product.isMultivariate) return product.name() + sku;
    return product.name() + QStringLiteral(" - ") + variable.name() + sku;
}
