#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/models/price_type_model.h"

// The price type of a key: the one with that key, else the first with the
// default flag, else the first; none in an empty list.
std::optional<PriceTypeModel> priceTypeForKey(const QList<PriceTypeModel>& types,
                                              const QString& key);

// Lower-case containment over the Arabic name, the English name and the key.
QList<PriceTypeModel> searchPriceTypes(const QList<PriceTypeModel>& types, const QString& query);
