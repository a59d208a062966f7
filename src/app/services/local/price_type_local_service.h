#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "app/models/price_type_model.h"

class Database;

class PriceTypeLocalService {
public:
    explicit PriceTypeLocalService(std::shared_ptr<Database> database);

    // One of the types marked default, or none.
    QCoro::Task<std::optional<PriceTypeModel>> getDefault();
    QCoro::Task<QList<PriceTypeModel>> getAll();

private:
    std::shared_ptr<Database> db_;
};
