#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "helper/json.h"

// One request as the local server hands it on: read whole and checked
// against the size caps already.
struct LocalRequest {
    QByteArray method;                     // upper case; HEAD is routed as GET
    QByteArray path;                       // the path of the request target, without the query
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    // The signed-in employee that signed the request; 0 on the open routes.
    qint64 employeeId = 0;
    // The address the request came from (an IPv4-mapped one as its IPv4).
    QHostAddress peer{};

    QByteArray header(const char* lowerCaseName) const { return headers.value(lowerCaseName); }
};

struct LocalResponse {
    int status = 200;
    QByteArray contentType;  // none when empty
    QByteArray body;
    // Kept until the answer is written and its connection has ended: a
    // route that bounds how many of its answers one peer may have on their
    // way holds the peer's share here.
    std::shared_ptr<const void> hold{};
};

using LocalRouteHandler = std::function<QCoro::Task<LocalResponse>(LocalRequest)>;
// The handler for a method and path, or none to fall through.
using LocalRouter = std::function<std::optional<LocalRouteHandler>(const QByteArray& method,
                                                                   const QByteArray& path)>;

inline constexpr const char* kLocalJsonContentType = "application/json; charset=utf-8";

// The JSON text of the data with the JSON content type; no data, no body.
LocalResponse localJsonResponse(const std::optional<Json>& data, int status = 200);
// {"status":"error","message":...}
LocalResponse localErrorResponse(const QString& message, int status = 400);

// The body as a JSON object: an empty body is an empty object; any other
// JSON value is none; text that is not JSON (or nests too deep) throws
// Json::parse_error.
std::optional<Json> readJsonBody(const QByteArray& body);
