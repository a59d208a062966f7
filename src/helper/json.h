#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "helper/dates.h"
#include "helper/model_error.h"

// Ordered JSON everywhere: key order is part of our wire and file formats, and
// 5 and 5.0 must stay apart (QJsonDocument sorts keys and merges them).
using Json = nlohmann::ordered_json;

namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    template <typename J>
    static void from_json(const J& j, QString& s) {
        if (!j.is_string())
            throw ModelTypeError(std::string("expected a text, got ") + j.type_name());
        s = QString::fromStdString(j.template get_ref<const std::string&>());
    }
};

// Date-times travel as local ISO-8601 text without zone; anything else, an
// unreadable text included, is a type error for the record that holds it.
template <>
struct adl_serializer<QDateTime> {
    template <typename J>
    static void to_json(J& j, const QDateTime& t) {
        j = toIsoString(t).toStdString();
    }
    template <typename J>
    static void from_json(const J& j, QDateTime& t) {
        std::optional<QDateTime> parsed;
        if (j.is_string())
            parsed = parseIsoDateTime(QString::fromStdString(j.template get<std::string>()));
        if (!parsed)
            throw ModelTypeError("not an ISO-8601 date-time: " +
                                 j.dump(-1, ' ', false, J::error_handler_t::replace).substr(0, 64));
        t = *parsed;
    }
};
}  // namespace nlohmann

// Compact text of a JSON value: raw UTF-8, invalid bytes replaced rather than
// throwing, because a malformed name from the cloud must not lose a document.
std::string dumpJson(const Json& value);
QString dumpJsonText(const Json& value);

// Deepest nesting accepted from outside text. Deeper values make parsing,
// copying and dumping recurse far enough to overflow the stack.
inline constexpr int kMaxJsonDepth = 128;

// Throws Json::parse_error when brackets outside strings nest deeper than
// kMaxJsonDepth. parseJson runs it first; a SAX reader of outside text must
// too, before the library's recursive parts see the text.
void checkJsonDepth(std::string_view text);

// Parses JSON text; throws Json::parse_error on malformed text or on nesting
// deeper than kMaxJsonDepth. Every text that comes from outside goes through
// here or through a SAX reader that first calls checkJsonDepth.
Json parseJson(std::string_view text);
Json parseJson(const QString& text);
Json parseJson(const QByteArray& text);

// The value of an integer JSON number that fits in 64 bits (signed); nothing
// for any other value, reals and larger integers included.
std::optional<qint64> jsonInteger(const Json& value);

// Reads a JSON string member as QString, or the fallback when it is missing
// or not a string.
QString jsonString(const Json& object, const char* key, const QString& fallback = {});
