#include "app/services/api/employee_api_service.h"

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/dio_client.h"
#include "app/data/api/exceptions.h"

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
        employees.push_back(EmployeeModel::fromJson(item));
    }
    co_return employees;
}
