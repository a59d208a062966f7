#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/models/branch_model.h"

class Database;

class BranchesLocalService {
public:
    explicit BranchesLocalService(std::shared_ptr<Database> database);

    // One entry per link: a branch linked twice comes twice.
    QCoro::Task<QList<BranchModel>> getBranchesForEmployee(qint64 employeeId);

private:
    std::shared_ptr<Database> db_;
};
