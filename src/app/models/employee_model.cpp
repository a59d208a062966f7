/*
 * Converts employees and their job records to and from JSON. Reading takes the password when the
 * map has one, but of the writers only toRow puts it back. The string form is built on toJson, so
 * an employee with a password comes back from it without one and no longer compares equal to the
 * original.
 */
#include "app/models/employee_model.h"

#include "app/models/json_fields.h"
#include "helper/parse.h"

EmployeeModel EmployeeModel::fromJson(const Json& map) {
    EmployeeModel e;
    e.id = Parse::toIntOrZero(Parse::member(map, "id"));
    e.name = Field::textOr(map, "name", {});
    e.email = Field::textOr(map, "email", {});
    e.password = Field::textOr(map, "password", {});
    e.jobEmployeeId = Parse::toIntOrZero(Parse::member(map, "job_employee_id"));
    // A record without a type is treated as a cashier.
    e.type = Field::textOr(map, "type", QStringLiteral("cashier"));
    return e;
}

Json EmployeeModel::toJson() const {
    return Json{{"id", id},
                {"name", name},
                {"email", email},
                {"job_employee_id", jobEmployeeId},
                {"type", type}};
}

// The keys are listed separately from toJson, so a new field has to be added to both maps to reach
// the table and the embedded copies.
Json EmployeeModel::toRow() const {
    return Json{{"id", id},
                {"name", name},
                {"email", email},
                {"password", password},
                {"job_employee_id", jobEmployeeId},
                {"type", type}};
}

EmployeeModel EmployeeModel::fromJsonString(const QString& text) {
    return fromJson(parseJsonObject(text));
}

QString EmployeeModel::toJsonString() const {
    return dumpJsonText(toJson());
}

size_t qHash(const EmployeeModel& e, size_t seed) noexcept {
    // Covers the same fields as the defaulted comparison. Equal employees must hash alike for
    // QHash to find them, so a field dropped from the comparison must be dropped here too.
    return qHashMulti(seed, e.id, e.name, e.email, e.password, e.jobEmployeeId, e.type);
}

JobEmployeesModel JobEmployeesModel::fromJson(const Json& map) {
    JobEmployeesModel j;
    j.id = Parse::toIntOrZero(Parse::member(map, "id"));
    j.nameAr = Field::textOr(map, "name_ar", {});
    j.nameEn = Field::textOr(map, "name_en", {});
    j.activeAll = Parse::toBoolOrFalse(Parse::member(map, "active_all"));
    return j;
}

Json JobEmployeesModel::toJson() const {
    return Json{{"id", id}, {"name_ar", nameAr}, {"name_en", nameEn}, {"active_all", activeAll}};
}
