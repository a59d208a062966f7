#pragma once

#include <QList>
#include <QString>

#include "helper/json.h"
#include "helper/num.h"

// The base price of one product variable under one tenant price type.
class VariablePriceDetail {
public:
    qint64 tenantPriceTypeId = 0;
    // From the nested "price_type" map; 0, empty and false without it.
    qint64 priceTypeId = 0;
    QString key{};
    bool isDefault = false;
    Num priceWithOutAnyTax{};

    static VariablePriceDetail fromJson(const Json& map);
    // A list, or JSON text holding one; anything else, malformed text
    // included, gives an empty list, and elements that are not maps are
    // skipped.
    static QList<VariablePriceDetail> listFromJson(const Json& value);
    Json toJson() const;

    bool operator==(const VariablePriceDetail&) const = default;
};
