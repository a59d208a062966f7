/*
 * Writes and reads JSON text for the rest of the program and takes single values out of it without
 * throwing. Parsing goes through checkJsonDepth first, and both ways a text can fail there,
 * nesting and malformed content, end in Json::parse_error, so callers catch one type.
 */
#include "helper/json.h"

#include <limits>

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString dumpJsonText(const Json& value) { return QString::fromStdString(dumpJson(value)); }

// Counts brackets outside strings; cheap next to the parse itself and lets a
// hostile text fail before the recursive parts of the library see it.
void checkJsonDepth(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 128th open bracket still passes and the 129th throws.
            if (++depth > kMaxJsonDepth)
                throw Json::parse_error::create(
                    101, nlohmann::detail::position_t{i + 1, 0, 0},
                    "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

Json parseJson(std::string_view text) {
    checkJsonDepth(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::out_of_range& e) {
        // A number too large for a double ("1e400"): malformed for every caller.
        throw Json::parse_error::create(101, nlohmann::detail::position_t{}, e.what(), nullptr);
    }
}

// The temporary std::string lives until the full call has returned, which is long enough for the
// view.
Json parseJson(const QString& text) { return parseJson(std::string_view(text.toStdString())); }

Json parseJson(const QByteArray& text) {
    return parseJson(std::string_view(text.constData(), std::size_t(text.size())));
}

// A member that is null also gives the fallback, while an empty string is returned as it is.
QString jsonString(const Json& object, const char* key, const QString& fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> jsonInteger(const Json& value) {
    // Has to come first: the library's is_number_integer is also true for unsigned numbers, and a
    // value above the signed maximum would wrap. 9223372036854775807 is returned,
    // 9223372036854775808 gives nothing.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    return std::nullopt;
}
