#include "app/models/dto/sales_item_dto.h"

#include "app/models/document_fields.h"
#include "app/models/json_fields.h"
#include "app/models/purchase_barcode_labels.h"
#include "helper/parse.h"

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
    line.price_type_key = Field::optText(map, "price_type_key");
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
    if (price_type_key) map["price_type_key"] = *price_type_key;
    return map;
}

Num SalesItemDto::subtotal() const { return quantity * sellingPrice; }

Num SalesItemDto::discountAmount() const {
    return (quantity * sellingPrice) * (discountPercentage / Num(100));
}

Num SalesItemDto::taxAmount() const {
    return (quantity * sellingPrice - discountAmount()) * (taxPercentage / Num(100));
}

Num SalesItemDto::total() const {
    return quantity * sellingPrice - discountAmount() + taxAmount();
}

QString SalesItemDto::id() const {
    return purchaseLabelKey(product, variable);
}

PriceDetailsModel SalesItemDto::price() const {
    if (!price_type_key) throw MissingPriceTypeKey("sales line " + id().toStdString());
    return variable.priceByKey(*price_type_key);
}

PriceDetailsModel SalesItemDto::unitPriceDetails() const {
    const PriceDetailsModel listed = price();
    const double p = sellingPrice.toDouble();
    if (listed.total_price == 0) return PriceDetailsModel{listed.price_type_key, p, 0.0, 0.0, p};
    if (p == listed.total_price) return listed;
    const double r = p / listed.total_price;
    return PriceDetailsModel{listed.price_type_key, listed.price_with_out_tax * r,
                             listed.price_tobacco_tax * r, listed.price_tax * r, p};
}

SalesItemDto SalesItemDto::copyWith(const Num& newQuantity) const {
    SalesItemDto line = *this;
    line.quantity = newQuantity;
    return line;
}
