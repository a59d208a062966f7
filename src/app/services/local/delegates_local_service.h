#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "app/models/delegate_model.h"

class Database;

class DelegatesLocalService {
public:
    explicit DelegatesLocalService(std::shared_ptr<Database> database);

    // At most 10; an empty search applies no filter.
    QCoro::Task<QList<DelegateModel>> getDelegates(QString search = {});

private:
    std::shared_ptr<Database> db_;
};
