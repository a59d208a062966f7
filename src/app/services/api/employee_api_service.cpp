#include "app/services/api/employee_api_service.h"

#include "app/data/api/dio_client.h"
#include "app/data/api/exceptions.h"

EmployeeApiService::EmployeeApiService(std::shared_ptr<DioClient> client)
    : client_(std::move(client)) {}

QCoro::Task<std::vector<Json>> EmployeeApiService::getUsers() {
    const ApiResponse response = co_await client_->get(QStringLiteral("/employee/get-all"));
    if (response.statusCode != 200) throw refusedAnswer(response);
    const Json data = responseData(response);
    if (!data.is_array()) throw ApiExceptionMessage(api_texts::somethingErrorTryAgain());
    std::vector<Json> employees;
    employees.reserve(data.size());
    for (const Json& item : data) {
        if (!item.is_object()) throw ApiExceptionMessage(api_texts::somethingErrorTryAgain());
        employees.push_back(item);
    }
    co_return employees;
}
