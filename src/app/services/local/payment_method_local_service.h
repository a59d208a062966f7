#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/models/payment_method_model.h"

class Database;

class PaymentMethodLocalService {
public:
    explicit PaymentMethodLocalService(std::shared_ptr<Database> database);

    // The active methods linked to the branch.
    QCoro::Task<QList<PaymentMethodModel>> getActivePaymentMethodsByBranch(qint64 branchId);
    // Every method, active or not.
    QCoro::Task<QList<PaymentMethodModel>> getPaymentMethods();

private:
    std::shared_ptr<Database> db_;
};
