#pragma once

#include <QCoroTask>
#include <memory>
#include <vector>

#include "app/models/employee_model.h"

class DioClient;

// The tenant's employees, downloaded so that they can sign in offline.
class EmployeeApiService {
public:
    explicit EmployeeApiService(std::shared_ptr<DioClient> client);

    // The employees of "data", in the answer's order. Anything but a list of
    // objects fails with the generic error text.
    QCoro::Task<std::vector<EmployeeModel>> getUsers();

private:
    std::shared_ptr<DioClient> client_;
};
