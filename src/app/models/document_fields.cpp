/*
 * Turns the raw members of a document's JSON map into dates and nested JSON, and names the key in
 * the errors it throws itself. The strict readers fetch a text with Field::text and parse it. The
 * opt readers first test for an empty value and then hand over to their strict twin, so a value
 * that is present but wrong still throws. Document codes are built by the two free functions at
 * the end.
 */
#include "app/models/document_fields.h"

#include "app/models/json_fields.h"
#include "helper/dates.h"
#include "helper/model_error.h"
#include "helper/parse.h"

namespace {

// The is_string test has to come first, because get_ref throws when the value holds another type.
bool isEmptyText(const Json& value) {
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

QDateTime parseDate(const char* key, const QString& text) {
    auto parsed = parseIsoDateTime(text);
    if (!parsed)
        throw ModelTypeError(std::string("\"") + key + "\": not a date: " + text.toStdString());
    return *parsed;
}

}  // namespace

namespace DocField {

// Hands back the same reference it was given, so the argument must outlive the use of the result.
// objectListText can pass a temporary since it copies the result into its own return value at
// once.
const Json& objects(const char* key, const Json& value) {
    if (!value.is_array())
        throw ModelTypeError(std::string("\"") + key + "\": expected a list, got " +
                             value.type_name());
    for (const Json& element : value)
        if (!element.is_object())
            throw ModelTypeError(std::string("\"") + key + "\": expected maps in the list, got " +
                                 element.type_name());
    return value;
}

QDateTime dateTime(const Json& map, const char* key) {
    return parseDate(key, Field::text(map, key));
}

std::optional<QDateTime> optDateTime(const Json& map, const char* key) {
    if (isEmptyText(Parse::member(map, key))) return std::nullopt;
    return dateTime(map, key);
}

std::optional<QDateTime> lenientDateTime(const Json& map, const char* key) {
    const Json& value = Parse::member(map, key);
    // Without this test a number or null would make get throw instead of giving nothing.
    if (!value.is_string()) return std::nullopt;
    return parseIsoDateTime(QString::fromStdString(value.get<std::string>()));
}

Json objectText(const Json& map, const char* key) {
    return parseJsonObject(Field::text(map, key));
}

std::optional<Json> optObjectText(const Json& map, const char* key) {
    if (isEmptyText(Parse::member(map, key))) return std::nullopt;
    return objectText(map, key);
}

Json objectListText(const Json& map, const char* key) {
    return objects(key, parseJsonField(Field::text(map, key)));
}

Json optObjectListText(const Json& map, const char* key) {
    if (isEmptyText(Parse::member(map, key))) return Json::array();
    return objectListText(map, key);
}

std::optional<Json> nestedRecord(const Json& map, const char* key) {
    const Json& value = Parse::member(map, key);
    if (value.is_object()) return value;
    // A non-empty text goes through objectText, so text that does not parse to an object throws.
    if (value.is_string() && !value.get_ref<const std::string&>().empty())
        return objectText(map, key);
    return std::nullopt;
}

bool isOne(const Json& map, const char* key) { return Field::integerOr(map, key, 0) == 1; }

}  // namespace DocField

QString codeOrId(const QString& code, qint64 id) {
    return code.isEmpty() ? QString::number(id) : code;
}

// The prefix brings its own hyphen: "SAL-" with id 7 in 2025 gives "SAL-2025-007". Padding does
// not cut, so id 1234 ends in "1234".
QString fallbackDocumentCode(const QString& prefix, const QDateTime& date, qint64 id) {
    return prefix + QString::number(date.date().year()) + QLatin1Char('-') +
           QString::number(id).rightJustified(3, QLatin1Char('0'));
}
