#pragma once

#include <QHashFunctions>
#include <QString>

#include "helper/json.h"

class EmployeeModel {
public:
    qint64 id = 0;
    QString name{};
    QString email{};
    // The stored password digest. Only the employees table holds it: toJson,
    // which is embedded in carts, documents and LAN bodies, leaves it out.
    QString password{};
    qint64 jobEmployeeId = 0;
    // "waiter" sends the employee to the waiter screens.
    QString type = QStringLiteral("cashier");

    static EmployeeModel fromJson(const Json& map);
    // Without "password".
    Json toJson() const;
    // The employees-table row: toJson plus the digest.
    Json toRow() const;
    static EmployeeModel fromJsonString(const QString& text);
    QString toJsonString() const;

    bool operator==(const EmployeeModel&) const = default;
};

size_t qHash(const EmployeeModel& e, size_t seed = 0) noexcept;

class JobEmployeesModel {
public:
    qint64 id = 0;
    QString nameAr{};
    QString nameEn{};
    bool activeAll = false;

    static JobEmployeesModel fromJson(const Json& map);
    Json toJson() const;

    bool operator==(const JobEmployeesModel&) const = default;
};
