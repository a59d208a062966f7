/*
 * Reads members out of an answer's JSON object, falling back to null, nothing or a whole object
 * when the member is missing or of another type.
 */
#include "app/data/api/api_response.h"

Json responseData(const ApiResponse& response) {
    if (!response.isJsonObject()) return nullptr;
    auto it = response.json.find("data");
    return it == response.json.end() ? Json(nullptr) : *it;
}

std::optional<QString> responseMessage(const ApiResponse& response) {
    if (!response.isJsonObject()) return std::nullopt;
    auto it = response.json.find("message");
    if (it == response.json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

Json responseDataObject(const ApiResponse& response) {
    if (!response.isJsonObject()) return Json::object();
    const Json data = responseData(response);
    // With {"data": [1]} the array is passed over and the whole answer comes back.
    return data.is_object() ? data : response.json;
}
