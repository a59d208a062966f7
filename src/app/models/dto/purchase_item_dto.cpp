/*
 * Reads, writes and totals the lines of a purchase. Each line's amount comes from lineTotal, which
 * both cents and linesTotal build on, so a change to its rounding reaches the single line and the
 * document total alike. Whole amounts travel as integers through all of these steps.
 */
#include "app/models/dto/purchase_item_dto.h"

#include "app/models/json_fields.h"
#include "app/models/purchase_barcode_labels.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

PurchaseItemDto PurchaseItemDto::fromJson(const Json& map) {
    PurchaseItemDto line;
    line.product = ProductModel::fromJson(Field::object(map, "product"));
    line.variable = ProductVariableModel::fromJson(Field::object(map, "variable"));
    line.localId = Parse::toIntOrZero(Parse::member(map, "local_id"));
    line.quantity = Field::numberOr(map, "quantity", Num(0));
    line.purchasePrice = Field::numberOr(map, "purchasePrice", Num(0));
    line.minSalePrice = Field::numberOr(map, "minSalePrice", Num(0));
    return line;
}

Json PurchaseItemDto::toJson() const {
    return Json{{"product", product.toJson()},    {"variable", variable.toJson()},
                {"local_id", localId},            {"quantity", quantity},
                {"purchasePrice", purchasePrice}, {"minSalePrice", minSalePrice}};
}

PurchaseItemDto PurchaseItemDto::copyWith(const Changes& c) const {
    PurchaseItemDto line = *this;
    // The test is whether a change is set, not its value, so a localId or quantity of 0 is applied
    // too.
    if (c.localId) line.localId = *c.localId;
    if (c.quantity) line.quantity = *c.quantity;
    return line;
}

QString PurchaseItemDto::id() const {
    return purchaseLabelKey(product, variable);
}

QString PurchaseItemDto::name() const {
    return product.name() + QStringLiteral(" - ") + variable.name() + QStringLiteral(" \n") +
           product.sku;
}

Num PurchaseItemDto::lineTotal() const {
    const Num amount = quantity * purchasePrice;
    // 3 × 4 stays the integer 12, while 3 × 1.25 goes through computedCents as 3.75.
    return amount.isInt() ? amount : Num(computedCents(amount.toDouble()));
}

LineCents PurchaseItemDto::cents() const {
    LineCents line;
    // Discount and taxes keep the defaults of LineCents.
    line.subtotal = line.total = lineTotal().toDouble();
    return line;
}

Num PurchaseItemDto::linesTotal(const QList<PurchaseItemDto>& lines) {
    Num total(0);
    for (const PurchaseItemDto& line : lines) total += line.lineTotal();
    // Adding fractions in binary leaves traces: 0.1 + 0.2 gives 0.30000000000000004, which toCents
    // brings back to 0.3. An empty list gives 0.
    return total.isInt() ? total : Num(toCents(total.toDouble()));
}
