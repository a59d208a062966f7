#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/employee_model.h"

class Database;

// Employees and their jobs as downloaded, and the offline sign-in.
class EmployeeLocalService {
public:
    explicit EmployeeLocalService(std::shared_ptr<Database> database);

    // The first employee, in the engine's order, whose e-mail or name is the
    // identifier and whose stored password digest equals the given one.
    QCoro::Task<std::optional<EmployeeModel>> login(QString identifier, QString passwordDigest);
    QCoro::Task<std::optional<EmployeeModel>> getById(qint64 id);
    QCoro::Task<std::optional<JobEmployeesModel>> getJobById(qint64 id);
    // At most 10; an empty search applies no filter.
    QCoro::Task<QList<EmployeeModel>> getEmployees(QString search = {});

private:
    std::shared_ptr<Database> db_;
};
