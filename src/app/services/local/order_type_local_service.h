#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "app/models/order_type_model.h"

class Database;

class OrderTypeLocalService {
public:
    explicit OrderTypeLocalService(std::shared_ptr<Database> database);

    // The active order types linked to the branch, at most 10; the search
    // looks into both names.
    QCoro::Task<QList<OrderTypeModel>> getOrderTypesByBranch(qint64 branchId, QString search = {});

private:
    std::shared_ptr<Database> db_;
};
