#pragma once

#include <gtest/gtest.h>

#include "app/core/theme/app_theme.h"

namespace test {

// Documents, tickets and screens draw in the bundled family, as the
// application's theme registers it at start.
class BundledFonts : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(registerBundledFonts()); }
};

}  // namespace test
