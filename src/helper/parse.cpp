/*
 * Turns loosely typed JSON values into integers, numbers, flags or decoded JSON. Number text is
 * checked against a pattern before Qt converts it, and other values go through jsonInteger or
 * Num::fromJsonNumber. The OrNull forms do the work; the OrZero, OrTrue and OrFalse forms supply a
 * default for an empty result.
 */
#include "helper/parse.h"

#include <QRegularExpression>
#include <QString>
#include <cmath>

namespace {

const QRegularExpression& intPattern() {
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?\d+\s*$)"));
    return re;
}

const QRegularExpression& numPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return re;
}

std::optional<qint64> parseIntText(const QString& text) {
    if (!intPattern().match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    qint64 v = text.trimmed().toLongLong(&ok);
    // The pattern has matched, so what fails here is an integer past 64 bits, such as
    // "9223372036854775808".
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

const Json& Parse::member(const Json& object, const char* key) {
    // Static, so the returned reference stays valid; a reference to a found member lasts only as
    // long as the object does.
    static const Json missing;
    if (!object.is_object()) return missing;
    auto it = object.find(key);
    return it == object.end() ? missing : *it;
}

std::optional<qint64> Parse::toIntOrNull(const Json& value) {
    if (value.is_string()) return parseIntText(QString::fromStdString(value.get<std::string>()));
    return jsonInteger(value);
}

qint64 Parse::toIntOrZero(const Json& value) { return toIntOrNull(value).value_or(0); }

std::optional<qint64> Parse::toIdOrNull(const Json& value) {
    const std::optional<qint64> id = toIntOrNull(value);
    if (!id || *id <= 0) return std::nullopt;
    return id;
}

std::optional<Num> Parse::toNumOrNull(const Json& value) {
    if (!value.is_string()) return Num::fromJsonNumber(value);
    const QString text = QString::fromStdString(value.get<std::string>());
    // Tried first so that "5" stays an integer; "5.0" and integer text past 64 bits go on to
    // become reals.
    if (auto i = parseIntText(text)) return Num(*i);
    if (!numPattern().match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    // "1e999" matches the pattern but is no number we can hold.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return Num(d);
}

Num Parse::toNumOrZero(const Json& value) { return toNumOrNull(value).value_or(Num(0)); }

std::optional<bool> Parse::toBoolOrNull(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) {
        auto i = parseIntText(QString::fromStdString(value.get<std::string>()));
        // "true" and "1.0" are not integer text, so they give nothing and toBoolOrTrue or
        // toBoolOrFalse falls back to its default.
        if (!i) return std::nullopt;
        return *i != 0;
    }
    if (auto n = Num::fromJsonNumber(value)) return *n != Num(0);
    return std::nullopt;
}

bool Parse::toBoolOrTrue(const Json& value) { return toBoolOrNull(value).value_or(true); }
bool Parse::toBoolOrFalse(const Json& value) { return toBoolOrNull(value).value_or(false); }

std::optional<Json> Parse::decodeJson(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) return value;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.isEmpty() || text == QLatin1String("null")) return std::nullopt;
    return parseJson(text);
}

std::optional<Json> Parse::tryDecodeJson(const Json& value) {
    try {
        return decodeJson(value);
    } catch (const Json::parse_error&) {
        return std::nullopt;
    }
}

Num Parse::numFromJsonMap(const Json& value) {
    auto decoded = tryDecodeJson(value);
    // A bare number passes through decoding but is no object, so it gives 0.
    if (!decoded || !decoded->is_object()) return Num(0);
    return toNumOrZero(member(*decoded, "price_with_out_any_tax"));
}
