#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <string>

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
        s = QString::fromStdString(j.template get<std::string>());
    }
};
}  // namespace nlohmann

// Compact text of a JSON value: raw UTF-8, invalid bytes replaced rather than
// throwing, because a malformed name from the cloud must not lose a document.
std::string dumpJson(const Json& value);
QString dumpJsonText(const Json& value);

// Parses JSON text; throws Json::parse_error on malformed text.
Json parseJson(const QString& text);

// Reads a JSON string member as QString, or the fallback when it is missing
// or not a string.
QString jsonString(const Json& object, const char* key, const QString& fallback = {});
