#pragma once

#include <QCoroTask>
#include <QList>

#include "app/models/price_type_model.h"

// The tenant's price types as the invoice forms read them: every row of the
// price types table, in table order. PriceTypeLocalService provides it.
class PriceTypeSource {
public:
    virtual ~PriceTypeSource() = default;
    virtual QCoro::Task<QList<PriceTypeModel>> getAll() = 0;
};
