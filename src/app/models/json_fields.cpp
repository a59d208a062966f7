/*
 * Reads members of a JSON map through layers that share one error path. A strict reader gets the
 * member from present, checks its type and reports through wrongType; the optional and fallback
 * readers test for null first and hand everything else to the strict one. A fallback therefore
 * stands in only for a missing or null member, while a value of the wrong type still throws. The
 * text forms take a value of any type instead.
 */
#include "app/models/json_fields.h"

#include "helper/model_error.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {

// Missing and null are both reported as "nothing". For {"id": "5"} the integer reader's message
// is: "id": expected a 64-bit integer, got string. Because this never returns, callers can use the
// value right after their check.
[[noreturn]] void wrongType(const char* key, const char* expected, const Json& value) {
    throw ModelTypeError(std::string("\"") + key + "\": expected " + expected + ", got " +
                         (value.is_null() ? "nothing" : value.type_name()));
}

const Json& present(const Json& map, const char* key, const char* expected) {
    const Json& v = Parse::member(map, key);
    if (v.is_null()) wrongType(key, expected, v);
    return v;
}

}  // namespace

namespace Field {

// Two different messages can come from here: "an integer" when the member is absent, "a 64-bit
// integer" when it is there but jsonInteger cannot give it as a qint64.
qint64 integer(const Json& map, const char* key) {
    const Json& v = present(map, key, "an integer");
    auto i = jsonInteger(v);
    if (!i) wrongType(key, "a 64-bit integer", v);
    return *i;
}

// The null test must come before the call, since integer throws on a missing member.
std::optional<qint64> optInteger(const Json& map, const char* key) {
    if (Parse::member(map, key).is_null()) return std::nullopt;
    return integer(map, key);
}

qint64 integerOr(const Json& map, const char* key, qint64 fallback) {
    return optInteger(map, key).value_or(fallback);
}

Num number(const Json& map, const char* key) {
    const Json& v = present(map, key, "a number");
    auto n = Num::fromJsonNumber(v);
    if (!n) wrongType(key, "a finite number", v);
    return *n;
}

std::optional<Num> optNumber(const Json& map, const char* key) {
    if (Parse::member(map, key).is_null()) return std::nullopt;
    return number(map, key);
}

Num numberOr(const Json& map, const char* key, Num fallback) {
    return optNumber(map, key).value_or(fallback);
}

QString text(const Json& map, const char* key) {
    const Json& v = present(map, key, "a text");
    if (!v.is_string()) wrongType(key, "a text", v);
    return QString::fromStdString(v.get<std::string>());
}

std::optional<QString> optText(const Json& map, const char* key) {
    if (Parse::member(map, key).is_null()) return std::nullopt;
    return text(map, key);
}

QString textOr(const Json& map, const char* key, const QString& fallback) {
    return optText(map, key).value_or(fallback);
}

bool boolean(const Json& map, const char* key) {
    const Json& v = present(map, key, "a boolean");
    if (!v.is_boolean()) wrongType(key, "a boolean", v);
    return v.get<bool>();
}

bool booleanOr(const Json& map, const char* key, bool fallback) {
    if (Parse::member(map, key).is_null()) return fallback;
    return boolean(map, key);
}

// Gives a reference and not a copy, so the map has to outlive the use of the result.
const Json& object(const Json& map, const char* key) {
    const Json& v = present(map, key, "a map");
    if (!v.is_object()) wrongType(key, "a map", v);
    return v;
}

// The order of the tests matters: whole numbers are tried before reals so that 17 gets no decimal
// part, and what is left at the end (booleans, arrays, maps) comes out as JSON text, true as
// "true".
QString textForm(const Json& value) {
    if (value.is_null()) return QStringLiteral("null");
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (auto i = jsonInteger(value)) return intText(*i);
    // Reached by whole numbers above the qint64 range: 18446744073709551615 keeps all its digits
    // here, which a double would lose.
    if (value.is_number_unsigned()) return QString::number(value.get<quint64>());
    if (value.is_number_float()) return realText(value.get<double>());
    return dumpJsonText(value);
}

QString textForm(const Json& map, const char* key) {
    return textForm(Parse::member(map, key));
}

// Only a JSON null becomes empty; a string that holds the word null stays "null".
QString textFormOrEmpty(const Json& value) {
    return value.is_null() ? QString() : textForm(value);
}

QString textFormOrEmpty(const Json& map, const char* key) {
    return textFormOrEmpty(Parse::member(map, key));
}

}  // namespace Field

// Only parse errors are converted, with the parser's own message kept; an exception of another
// kind passes through unchanged.
Json parseJsonField(const QString& text) {
    try {
        return parseJson(text);
    } catch (const Json::parse_error& e) {
        throw ModelTypeError(std::string("not readable JSON: ") + e.what());
    }
}

// Text such as [1] or 5 decodes without error and is refused only by the type test here.
Json parseJsonObject(const QString& text) {
    Json value = parseJsonField(text);
    if (!value.is_object())
        throw ModelTypeError(std::string("expected a JSON object, got ") + value.type_name());
    return value;
}
