/*
 * Parses literal JSON for the model tests to read.
 */
#pragma once

#include "helper/json.h"
#include "support/locale_scope.h"

namespace test {

inline Json j(const char* text) {
    return Json::parse(text);
}

}  // namespace test
