#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "helper/json.h"

namespace test {

// An "id" from the cloud that is no positive whole number fitting 64 bits,
// named for the test's own name; no value means the key is left out.
struct UnusableId {
    const char* name;
    std::optional<Json> value;
};

inline void PrintTo(const UnusableId& id, std::ostream* os) {
    *os << id.name;
}

inline std::vector<UnusableId> unusableIds() {
    return {{"Text", Json("abc")},
            {"Past64Bits", Json::parse("9444732965739290427392")},
            {"JustPast63Bits", Json::parse("9223372036854775808")},
            {"Zero", Json(0)},
            {"Negative", Json(-7)},
            {"Real", Json(2.5)},
            {"Boolean", Json(true)},
            {"Null", Json(nullptr)},
            {"Missing", std::nullopt},
            {"Object", Json{{"id", 5}}}};
}

// `row` with its "id" set to `id` (or left out).
inline Json withId(Json row, const UnusableId& id) {
    if (id.value)
        row["id"] = *id.value;
    else
        row.erase("id");
    return row;
}

}  // namespace test
