/*
 * Checks the helpers that decide which tests belong to an area: the matching of a filter against a
 * test name, the area derived from a source path, and the filter built for one area. Matching is
 * tried on plain strings. The last test instead asks about suites in the running test program, so
 * renaming this suite or its tests means changing the strings there.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/test_areas.h"

// CTest runs each area's tests through these: a wrong answer would leave
// tests out silently, or run another area's with the wrong environments.
namespace {

struct FilterCase {
    const char* filter;
    const char* name;
    bool taken;
};

class TestAreaFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TestAreaFilters, TakeWhatGoogleTestWould) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(test::filterTakes(c.filter, c.name), c.taken) << c.filter << " / " << c.name;
}

// A star stands for any run of characters and a question mark for exactly one, so "Sui?e" doesn't
// take "Suie". Colons separate alternatives. All patterns after the dash exclude, which is why
// "*-A.*:Suite.Name" refuses Suite.Name. With nothing before the dash the filter starts from every
// test, but a wholly empty filter takes none.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestAreaFilters,
    ::testing::Values(FilterCase{"*", "Suite.Name", true},
                      FilterCase{"", "Suite.Name", false},
                      FilterCase{"Suite.*", "Suite.Name", true},
                      FilterCase{"Suite.*", "SuiteTwo.Name", false},
                      FilterCase{"Suite.*", "Cases/Suite.Name/0", false},
                      FilterCase{"*Suite.*", "Cases/Suite.Name/0", true},
                      FilterCase{"Sui?e.Name", "Suite.Name", true},
                      FilterCase{"Sui?e.Name", "Suie.Name", false},
                      FilterCase{"A.*:Suite.N*e", "Suite.Name", true},
                      FilterCase{"-Suite.*", "Suite.Name", false},
                      FilterCase{"-Suite.*", "Other.Name", true},
                      FilterCase{"*-A.*:Suite.Name", "Suite.Name", false},
                      FilterCase{"Suite.*-Suite.Other", "Suite.Name", true},
                      FilterCase{"Suite.*-Suite.Other", "Suite.Other", false},
                      FilterCase{"**a*", "Suite.Name", true},
                      FilterCase{"*x*", "Suite.Name", false}));

TEST(TestAreas, AnAreaIsTheFolderBelowTests) {
    // The macro is joined to the path at compile time, so it has to be a string literal.
    EXPECT_EQ(test::areaOfFile(TOVAN_TESTS_DIR "/core/parse_test.cpp"), "core");
    EXPECT_EQ(test::areaOfFile(TOVAN_TESTS_DIR "/shell/deeper/screen_test.cpp"), "shell");
    EXPECT_EQ(test::areaOfFile("../tests/sync/download_test.cpp"), "sync");
    EXPECT_EQ(test::areaOfFile("tests/kit/kit_test.cpp"), "kit");
    // "contests" merely ends in "tests"; the folder name must match whole, or the area would be
    // "kit".
    EXPECT_EQ(test::areaOfFile("/elsewhere/contests/kit/kit_test.cpp"), "");
    EXPECT_EQ(test::areaOfFile("/elsewhere/main.cpp"), "");
}

TEST(TestAreas, AnAreasFilterTakesItsOwnTestsOnly) {
    // This suite is the core area's whole; the filter names it whole.
    const std::string core = test::areaFilter("core", "TestAreas.*");
    EXPECT_EQ(core, "TestAreas.*");
    // An area with no matching test must get "-*", which takes nothing. An empty result could be
    // mistaken for no filter at all.
    EXPECT_EQ(test::areaFilter("shell", "TestAreas.*"), "-*");
    // A request for one test isn't widened to its suite.
    EXPECT_EQ(test::areaFilter("core", "TestAreas.AnAreaIsTheFolderBelowTests"),
              "TestAreas.AnAreaIsTheFolderBelowTests");
    const std::string all = test::areaFilter("core", "*");
    EXPECT_NE(all.find("TestAreas.*"), std::string::npos);
    EXPECT_EQ(all.find("SettingsTest"), std::string::npos);
}

}  // namespace
