#include "helper/json.h"

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpJsonText(const Json& value) { return QString::fromStdString(dumpJson(value)); }

Json parseJson(const QString& text) { return Json::parse(text.toStdString()); }

QString jsonString(const Json& object, const char* key, const QString& fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}
