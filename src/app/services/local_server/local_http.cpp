/*
 * Turns JSON into responses and request bodies back into JSON; error answers pass through the data
 * builder, so both carry the same content type.
 */
#include "app/services/local_server/local_http.h"

LocalResponse localJsonResponse(const std::optional<Json>& data, int status) {
    return {status, kLocalJsonContentType,
            data ? QByteArray::fromStdString(dumpJson(*data)) : QByteArray()};
}

LocalResponse localErrorResponse(const QString& message, int status) {
    return localJsonResponse(Json{{"status", "error"}, {"message", message}}, status);
}

std::optional<Json> readJsonBody(const QByteArray& body) {
    // Tested before parsing, because empty text is not valid JSON and would throw.
    if (body.isEmpty()) return Json::object();
    Json value = parseJson(body);
    if (!value.is_object()) return std::nullopt;
    return value;
}
