#pragma once

#include <optional>

#include "helper/json.h"
#include "helper/num.h"

// Lenient conversion of values that arrive as cloud JSON or database cells, so
// that a number sent as text, a missing field or a 0/1 flag all read the same.
// A missing value is a JSON null. NaN and infinities read as missing, and so
// does an integer past 64 bits where an integer is asked for (as a number it
// is a real). Only decodeJson throws.
class Parse {
public:
    static std::optional<qint64> toIntOrNull(const Json& value);
    static qint64 toIntOrZero(const Json& value);
    // A record's id from outside, where a wrong one must refuse the answer
    // rather than read as 0: a whole number from 1 to 2^63-1, as a JSON
    // integer or its text. Anything else (a real, 0, a negative number, one
    // past 64 bits, other text, null) gives nothing.
    static std::optional<qint64> toIdOrNull(const Json& value);
    static std::optional<Num> toNumOrNull(const Json& value);
    static Num toNumOrZero(const Json& value);
    static std::optional<bool> toBoolOrNull(const Json& value);
    static bool toBoolOrTrue(const Json& value);
    static bool toBoolOrFalse(const Json& value);
    // Nothing for a missing value or a text that is empty or "null" once
    // trimmed; a non-text value passes through; other texts are decoded and a
    // malformed one throws Json::parse_error.
    static std::optional<Json> decodeJson(const Json& value);
    // The same, with nothing for a malformed or too deep text.
    static std::optional<Json> tryDecodeJson(const Json& value);
    // The "price_with_out_any_tax" of a JSON object (or of its text), else 0;
    // never throws.
    static Num numFromJsonMap(const Json& value);

    // Member helpers: a member that is absent reads as missing.
    static const Json& member(const Json& object, const char* key);
};
