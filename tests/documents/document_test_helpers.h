#pragma once

#include <QDateTime>

#include "helper/json.h"
#include "models/model_test_helpers.h"

namespace test {

// A local wall-clock time (the tests run with a fixed time zone).
inline QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// A copy of the map with one key replaced, or removed when value is absent.
inline Json with(Json map, const char* key, const Json& value) {
    map[key] = value;
    return map;
}

inline Json without(Json map, const char* key) {
    map.erase(key);
    return map;
}

}  // namespace test
