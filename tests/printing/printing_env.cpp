/*
 * Registers the bundled fonts as a global GoogleTest environment during static initialization,
 * before tests run.
 */
#include <gtest/gtest.h>

#include "support/bundled_fonts_env.h"
#include "support/test_areas.h"

namespace {

const auto* const printingFonts =
    ::testing::AddGlobalTestEnvironment(test::areaEnvironment(__FILE__, new test::BundledFonts));

}  // namespace
