#pragma once

#include <QString>
#include <optional>

#include "app/models/line_cents.h"
#include "app/models/price_details_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "helper/json.h"
#include "helper/num.h"

// One line of a sales invoice or sales return, charged at its own selling
// price with its own discount and tax rates.
class SalesItemDto {
public:
    ProductModel product;
    ProductVariableModel variable;
    // Position in the invoice from 1; 0 until numbered.
    qint64 localId = 0;
    Num quantity;
    Num sellingPrice;
    Num wholesalePrice;
    Num purchasePrice;
    Num discountPercentage;
    Num taxPercentage;
    std::optional<QString> priceTypeKey;

    static SalesItemDto fromJson(const Json& map);
    // Product and variable nested as maps.
    Json toJson() const;

    // In cents: VAT is charged on the discounted amount, on top of the price.
    LineCents cents() const;
    Num subtotal() const;
    Num discountAmount() const;
    Num taxAmount() const;
    Num total() const;

    // "productId_variableId".
    QString id() const;
    // The listed breakdown under the line's key; throws MissingPriceTypeKey
    // when the line has none.
    PriceDetailsModel price() const;
    // One unit as the line charges it: the line's cents over its quantity,
    // split between price and tobacco tax as the listed breakdown is, so
    // quantity × its total is the line's total.
    PriceDetailsModel unitPriceDetails() const;

    // The selling price a new line starts from: the price before VAT (the
    // tobacco tax included, since VAT is charged on it too). The line adds
    // its tax percentage on top, so a listed 22 + 15 % ends at 25.30.
    static Num startingSellingPrice(const PriceDetailsModel& listed);

    SalesItemDto copyWith(const Num& newQuantity) const;
};
