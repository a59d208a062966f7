#include <gtest/gtest.h>

#include "app/ui/application_theme.h"

namespace {

// Tickets and screens draw in the bundled families, as the application
// registers them at start.
class Theme : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(applyApplicationTheme()); }
};

const auto* const theme = ::testing::AddGlobalTestEnvironment(new Theme);

}  // namespace
