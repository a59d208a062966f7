/*
 * Declares the reader of active expense types, which shares ownership of the database and gives
 * its list asynchronously.
 */
#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/models/expense_type_model.h"

class Database;

class ExpenseTypeLocalService {
public:
    explicit ExpenseTypeLocalService(std::shared_ptr<Database> database);

    // Active types by their sort number.
    QCoro::Task<QList<ExpenseTypeModel>> getActiveExpenseTypes();

private:
    std::shared_ptr<Database> db_;
};
