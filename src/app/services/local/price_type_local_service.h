#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "app/models/price_type_model.h"
#include "app/services/local/price_type_source.h"

class Database;
class Tx;

class PriceTypeLocalService : public PriceTypeSource {
public:
    explicit PriceTypeLocalService(std::shared_ptr<Database> database);

    // One of the types marked default, or none.
    QCoro::Task<std::optional<PriceTypeModel>> getDefault();
    // The same, read inside the caller's transaction on the worker.
    static std::optional<PriceTypeModel> getDefault(Tx& tx);
    QCoro::Task<QList<PriceTypeModel>> getAll() override;

private:
    std::shared_ptr<Database> db_;
};
