#pragma once

#include <QString>

#include "app/models/line_cents.h"
#include "app/models/price_details_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "helper/json.h"
#include "helper/num.h"

// One line of a quotation, priced at the listed breakdown of its price type.
class OffersItemDto {
public:
    ProductModel product;
    ProductVariableModel variable;
    Num quantity;
    Num discountPercentage;
    // "custom_price" when the price was typed by hand.
    QString priceTypeKey;

    static OffersItemDto fromJson(const Json& map);
    // Product and variable nested as maps.
    Json toJson() const;

    PriceDetailsModel priceFor(const QString& key) const;
    PriceDetailsModel price() const;

    // In cents, from the listed breakdown. The discount covers one unit, not
    // the quantity; the tax is the listed one, the discount does not lower it.
    LineCents cents() const;
    Num subtotal() const;
    Num discountAmount() const;
    Num taxAmount() const;
    Num total() const;

    // "Product \nSKU" for a multivariate product, else
    // "Product - Variable \nSKU".
    QString name() const;
};
