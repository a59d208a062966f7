/*
 * Downloads the employee list in one GET and turns it into models, all or nothing: a refused
 * status, a payload that is not an array or a single bad row throws, so the caller gets the full
 * list or none of it.
 */
#include "app/services/api/employee_api_service.h"

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/dio_client.h"
#include "app/data/api/exceptions.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QString kGetUsersSource = QStringLiteral("EmployeeApiService.getUsers");

}  // namespace

EmployeeApiService::EmployeeApiService(std::shared_ptr<DioClient> client)
    : client_(std::move(client)) {}

QCoro::Task<std::vector<EmployeeModel>> EmployeeApiService::getUsers() {
    const ApiResponse response = co_await client_->get(QStringLiteral("/employee/get-all"));
    if (response.statusCode != 200) throw refusedAnswer(response);
    const Json data = responseData(response);
    if (!data.is_array()) throw ApiExceptionMessage(t.main.somethingErrorTryAgain);
    std::vector<EmployeeModel> employees;
    employees.reserve(data.size());
    for (const Json& item : data) {
        if (!item.is_object()) throw ApiExceptionMessage(t.main.somethingErrorTryAgain);
        // Read as 0, such ids would merge employees into one row and put
        // employee 0 on the documents of whoever signs in: the answer is
        // refused whole before the table is touched.
        const std::optional<qint64> id = Parse::toIdOrNull(Parse::member(item, "id"));
        if (!id) {
            // The list holds just the rows read so far, so its size is the failing row's index,
            // counted from 0: after two good rows the log says position 2.
            qCWarning(logFor(kGetUsersSource)).noquote()
                << QStringLiteral("Employee without a usable id at position %1")
                       .arg(qsizetype(employees.size()));
            throw ApiExceptionMessage(t.main.somethingErrorTryAgain);
        }
        EmployeeModel employee = EmployeeModel::fromJson(item);
        // The id that passed the check replaces whatever fromJson read for it.
        employee.id = *id;
        employees.push_back(std::move(employee));
    }
    co_return employees;
}
