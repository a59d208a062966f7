/*
 * Holds a sales line and derives its figures from the line's own price and rates. The amount
 * getters all read cents, so they agree with each other. The listed price enters only through
 * price, which needs the price type key, and unitPriceDetails uses it merely to split the charged
 * amount between price and tobacco tax. Nothing derived is stored, so edits to the fields take
 * effect at the next call.
 */
#include "app/models/dto/sales_item_dto.h"

#include "app/models/document_fields.h"
#include "app/models/json_fields.h"
#include "app/models/purchase_barcode_labels.h"
#include "helper/parse.h"

#include <cmath>

SalesItemDto SalesItemDto::fromJson(const Json& map) {
    SalesItemDto line;
    line.product = ProductModel::fromJson(Field::object(map, "product"));
    line.variable = ProductVariableModel::fromJson(Field::object(map, "variable"));
    line.localId = Parse::toIntOrZero(Parse::member(map, "local_id"));
    line.quantity = Field::numberOr(map, "quantity", Num(0));
    line.sellingPrice = Field::numberOr(map, "sellingPrice", Num(0));
    line.wholesalePrice = Field::numberOr(map, "wholesalePrice", Num(0));
    line.purchasePrice = Field::numberOr(map, "purchasePrice", Num(0));
    line.discountPercentage = Field::numberOr(map, "discountPercentage", Num(0));
    line.taxPercentage = Field::numberOr(map, "taxPercentage", Num(0));
    line.priceTypeKey = Field::optText(map, "price_type_key");
    return line;
}

Json SalesItemDto::toJson() const {
    Json map{{"product", product.toJson()},
             {"variable", variable.toJson()},
             {"local_id", localId},
             {"quantity", quantity},
             {"sellingPrice", sellingPrice},
             {"wholesalePrice", wholesalePrice},
             {"purchasePrice", purchasePrice},
             {"discountPercentage", discountPercentage},
             {"taxPercentage", taxPercentage}};
    // A line without a key is written without the member, so reading it back again gives no key
    // rather than an empty one.
    if (priceTypeKey) map["price_type_key"] = *priceTypeKey;
    return map;
}

LineCents SalesItemDto::cents() const {
    // For 2 units at 22 with a 10 % discount and 15 % tax, the amount is 44, the discount 4.40,
    // the tax 15 % of 39.60 = 5.94 and the total 45.54.
    return LineCents::atRates((quantity * sellingPrice).toDouble(), discountPercentage.toDouble(),
                              taxPercentage.toDouble());
}

Num SalesItemDto::subtotal() const {
    return Num(cents().subtotal);
}

Num SalesItemDto::discountAmount() const {
    return Num(cents().discount);
}

Num SalesItemDto::taxAmount() const {
    return Num(cents().tax);
}

Num SalesItemDto::total() const {
    return Num(cents().total);
}

QString SalesItemDto::id() const {
    return purchaseLabelKey(product, variable);
}

PriceDetailsModel SalesItemDto::price() const {
    if (!priceTypeKey) throw MissingPriceTypeKey("sales line " + id().toStdString());
    return variable.priceByKey(*priceTypeKey);
}

PriceDetailsModel SalesItemDto::unitPriceDetails() const {
    // This comes first, so a line without a price type key throws before any figure is worked out.
    const PriceDetailsModel listed = price();
    // The line's cents shared out over its units, so that quantity × the
    // unit's figures gives the line as it is shown and counted; a line of no
    // quantity has no cents to share and keeps the unit's own figures.
    const double q = quantity.toDouble();
    const LineCents line = cents();
    const bool shared = q != 0 && std::isfinite(q);
    // The shares are left unrounded: 3 units of a line worth 10.00 before tax give 3.333... each,
    // and rounding to 3.33 would add up to 9.99. With quantity 0, a price of 22 at 10 % discount
    // gives 19.80, and 15 % tax on that gives 2.97.
    const double charged =
        shared ? line.beforeTax() / q
               : sellingPrice.toDouble() * (1 - discountPercentage.toDouble() / 100);
    const double tax = shared ? line.tax / q : charged * taxPercentage.toDouble() / 100;
    const double base = listed.priceWithOutTax + listed.priceTobaccoTax;
    // The listed split between price and tobacco tax, kept at any price; a
    // listed price of 0 has no split to keep.
    double tobacco = base == 0 ? 0.0 : listed.priceTobaccoTax * (charged / base);
    // A tiny base can push the quotient past the range of double; the whole charge then counts as
    // price.
    if (!std::isfinite(tobacco)) tobacco = 0;
    return PriceDetailsModel{listed.priceTypeKey, charged - tobacco, tobacco, tax,
                             shared ? line.total / q : charged + tax};
}

Num SalesItemDto::startingSellingPrice(const PriceDetailsModel& listed) {
    return Num(listed.priceWithOutTax + listed.priceTobaccoTax);
}

SalesItemDto SalesItemDto::copyWith(const Num& newQuantity) const {
    SalesItemDto line = *this;
    // The amounts follow the new quantity by themselves, since they are computed from it.
    line.quantity = newQuantity;
    return line;
}
