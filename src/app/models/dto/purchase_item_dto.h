#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/models/line_cents.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "helper/json.h"
#include "helper/num.h"

// One line of a purchase invoice or purchase return.
class PurchaseItemDto {
public:
    ProductModel product;
    ProductVariableModel variable;
    // Position in the invoice from 1; 0 until numbered.
    qint64 localId = 0;
    Num quantity;
    Num purchasePrice;
    Num minSalePrice;

    static PurchaseItemDto fromJson(const Json& map);
    // Product and variable nested as maps.
    Json toJson() const;

    struct Changes {
        std::optional<qint64> localId{};
        std::optional<Num> quantity{};
    };
    PurchaseItemDto copyWith(const Changes& c) const;

    // Quantity × purchase price in cents; a whole amount stays an integer, as
    // the totals were always stored and uploaded.
    Num lineTotal() const;
    // The lines' totals added up.
    static Num linesTotal(const QList<PurchaseItemDto>& lines);
    // The line total as the figure rule judges it: no discount and no tax.
    LineCents cents() const;

    // "productId_variableId", the key of return quantities and label counts.
    QString id() const;
    // "Product - Variable \nSKU": the first line ends with a space.
    QString name() const;
};
