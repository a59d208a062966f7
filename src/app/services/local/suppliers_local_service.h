#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "app/models/supplier_model.h"

class Database;

class SuppliersLocalService {
public:
    explicit SuppliersLocalService(std::shared_ptr<Database> database);

    // At most 10 suppliers whose name, phone, address or either number holds
    // the text (an empty text matches all). A failure is logged and gives an
    // empty list: the picker then simply offers nothing.
    QCoro::Task<QList<SupplierModel>> searchSuppliers(QString search);

private:
    std::shared_ptr<Database> db_;
};
