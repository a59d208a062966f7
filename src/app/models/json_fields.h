#pragma once

#include <QString>
#include <optional>

#include "helper/json.h"
#include "helper/num.h"

// Readers for one member of a JSON map, shared by the records. The strict ones
// throw ModelTypeError when the member has another type; "Or" variants and
// optional ones treat a missing member and null alike.
namespace Field {

// A JSON integer; 5.0 and "5" are rejected.
qint64 integer(const Json& map, const char* key);
qint64 integerOr(const Json& map, const char* key, qint64 fallback);
std::optional<qint64> optInteger(const Json& map, const char* key);

// Any JSON number.
Num number(const Json& map, const char* key);
Num numberOr(const Json& map, const char* key, Num fallback);
std::optional<Num> optNumber(const Json& map, const char* key);

QString text(const Json& map, const char* key);
QString textOr(const Json& map, const char* key, const QString& fallback);
std::optional<QString> optText(const Json& map, const char* key);

bool boolean(const Json& map, const char* key);
bool booleanOr(const Json& map, const char* key, bool fallback);

// A JSON object (map).
const Json& object(const Json& map, const char* key);

// The text form of a member: a text as it is, null or missing as "null",
// 17 as "17", 17.0 as "17.0".
QString textForm(const Json& map, const char* key);
QString textForm(const Json& value);
// The same, but missing or null reads as the empty text.
QString textFormOrEmpty(const Json& map, const char* key);
QString textFormOrEmpty(const Json& value);

}  // namespace Field

// Decodes JSON text that a record holds or is read from. Malformed or too
// deep text is the record's type error, like a value of the wrong type, so
// record readers throw ModelTypeError alone.
Json parseJsonField(const QString& text);
// The same for text that must hold an object.
Json parseJsonObject(const QString& text);

template <typename T>
Json optionalJson(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}
