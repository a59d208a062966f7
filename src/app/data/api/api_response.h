#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "helper/json.h"

// One answer of the cloud API, whatever its status. A body whose
// Content-Type names JSON and parses is kept as JSON; any other body is text.
struct ApiResponse {
    int statusCode = 0;
    bool bodyIsJson = false;
    Json json;     // when bodyIsJson
    QString text;  // when not
    // The Content-Type names JSON but the body does not parse; it is kept as
    // text.
    bool unreadableJson = false;
    // A success's JSON body left unread for a caller that reads it itself
    // (DioClient::getUnread); json and text are empty then.
    QByteArray rawJson;

    bool isJsonObject() const { return bodyIsJson && json.is_object(); }
};

// The answer's "data" member when the body is a JSON object that has it;
// a JSON null otherwise.
Json responseData(const ApiResponse& response);
// "The answer's data object": its "data" when that is a JSON object, else the
// answer itself when it is an object, else an empty object.
Json responseDataObject(const ApiResponse& response);
// The answer's "message" when the body is a JSON object whose "message" is a
// text.
std::optional<QString> responseMessage(const ApiResponse& response);
