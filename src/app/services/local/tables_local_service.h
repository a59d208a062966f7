#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/models/tables_model.h"
#include "helper/json.h"

class Database;

// The restaurant tables of each branch.
class TablesLocalService {
public:
    explicit TablesLocalService(std::shared_ptr<Database> database);

    // The branch's active tables by Arabic name.
    QCoro::Task<QList<TablesModel>> getByBranchId(qint64 branchId);

    // A stored row: no flag means active, and only 1 is active; no capacity is 0.
    static TablesModel _mapRow(const Json& row);

private:
    std::shared_ptr<Database> db_;
};
