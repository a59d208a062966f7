#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/models/product_list_item_model.h"

class Database;

class CategoryLocalService {
public:
    explicit CategoryLocalService(std::shared_ptr<Database> database);

    // Every category by its sort number, with the number of its products
    // that have a variable in the branch (0 for none). A branch counted from
    // the tables has its counts kept in the file, changed with every write
    // to the products or their variables, so the next run reads them rather
    // than every product.
    QCoro::Task<QList<CategoryWithProductCount>> getCategoriesWithProductCount(qint64 branchId);
    // Every category by its sort number, each with the count 0.
    QCoro::Task<QList<CategoryWithProductCount>> getAllCategories();

private:
    std::shared_ptr<Database> db_;
};
