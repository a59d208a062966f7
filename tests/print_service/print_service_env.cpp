#include <gtest/gtest.h>

#include "app/ui/application_theme.h"
#include "support/test_areas.h"

namespace {

// Tickets and screens draw in the bundled families, as the application
// registers them at start.
class Theme : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(applyApplicationTheme()); }
};

const auto* const printServiceTheme =
    ::testing::AddGlobalTestEnvironment(test::areaEnvironment(__FILE__, new Theme));

}  // namespace
