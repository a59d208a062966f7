/*
 * Sorts the registered GoogleTest tests into areas, an area being the first folder below the tests
 * root on the path of a test's source file. areasTaken lists the areas a filter reaches, and
 * areaFilter narrows that filter to one of them. The current area is a single string for the whole
 * process; wrapped environments compare it with their own when GoogleTest sets them up and tears
 * them down, so it has to be set before the tests run.
 */
#include "support/test_areas.h"

#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

namespace test {
namespace {

std::string& areaStore() {
    static std::string area;
    return area;
}

// GoogleTest's own matching of one pattern: * takes any run of characters,
// ? any one.
bool globTakes(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t starAt = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (starAt != std::string_view::npos) {
            // Mismatch: the last star swallows one more character and matching resumes behind it.
            // "*ab" on "aab" fails at the second "a", restarts there and succeeds.
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over here means the name ended too soon.
    return p == pattern.size();
}

bool anyTakes(std::string_view patterns, std::string_view name) {
    while (true) {
        const size_t colon = patterns.find(':');
        // Without a colon the length is npos, which takes the whole rest.
        if (globTakes(patterns.substr(0, colon), name)) return true;
        if (colon == std::string_view::npos) return false;
        patterns.remove_prefix(colon + 1);
    }
}

std::string fullName(const ::testing::TestInfo& info) {
    return std::string(info.test_suite_name()) + "." + info.name();
}

template <typename Visit>
void forEachTest(Visit visit) {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) visit(suite, *suite.GetTestInfo(j));
    }
}

// Runs the wrapped environment, which it owns, only while its area is the current one.
class AreaEnvironment : public ::testing::Environment {
public:
    AreaEnvironment(std::string area, ::testing::Environment* environment)
        : area_(std::move(area)), environment_(environment) {}
    void SetUp() override {
        if (currentArea() == area_) environment_->SetUp();
    }
    void TearDown() override {
        if (currentArea() == area_) environment_->TearDown();
    }

private:
    std::string area_;
    std::unique_ptr<::testing::Environment> environment_;
};

}  // namespace

// With the root prefix or without it, "tests/sync/a_test.cpp" gives "sync"; a file directly in the
// tests folder gives an empty area.
std::string areaOfFile(const std::string& path) {
    std::string_view rest;
#ifdef TOVAN_TESTS_DIR
    const std::string_view root = TOVAN_TESTS_DIR "/";
    if (path.compare(0, root.size(), root) == 0) rest = std::string_view(path).substr(root.size());
#endif
    if (rest.empty()) {
        // A compiler handed a relative path (a cache rewrites them): the
        // folder below the last one named "tests".
        const size_t at = path.rfind("tests/");
        // "tests/" must be a whole folder name: "mytests/a/b.cpp" has no area.
        if (at == std::string::npos || (at > 0 && path[at - 1] != '/')) return {};
        rest = std::string_view(path).substr(at + 6);
    }
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    return std::string(rest.substr(0, slash));
}

// "A.*-A.b" takes A.c but not A.b: everything after the first dash is negative, and a negative
// match outweighs a positive one.
bool filterTakes(const std::string& filter, const std::string& name) {
    // As GoogleTest: an empty positive part takes everything only before a
    // negative one.
    const size_t dash = filter.find('-');
    if (dash == std::string::npos) return anyTakes(filter, name);
    const std::string_view positive = std::string_view(filter).substr(0, dash);
    if (!positive.empty() && !anyTakes(positive, name)) return false;
    return !anyTakes(std::string_view(filter).substr(dash + 1), name);
}

std::string areaFilter(const std::string& area, const std::string& filter) {
    // Per suite: its tests in all, and those of the area the filter takes.
    std::map<std::string, std::pair<int, std::vector<std::string>>> suites;
    // The map sorts by name; this keeps the order of registration.
    std::vector<std::string> order;
    forEachTest([&](const ::testing::TestSuite& suite, const ::testing::TestInfo& info) {
        auto [it, added] = suites.try_emplace(suite.name());
        if (added) order.push_back(suite.name());
        // Counted before the area and filter checks, so that the total covers the whole suite.
        ++it->second.first;
        const std::string name = fullName(info);
        if (areaOfFile(info.file()) == area && filterTakes(filter, name))
            it->second.second.push_back(name);
    });
    std::string out;
    for (const std::string& suite : order) {
        const auto& [total, taken] = suites[suite];
        if (taken.empty()) continue;
        // Only a suite taken whole shrinks to "Suite.*". With 2 of 3 tests taken, both are named,
        // since the wildcard would bring in the third, which the filter left out or another area
        // holds.
        if (static_cast<int>(taken.size()) == total) {
            out += (out.empty() ? "" : ":") + suite + ".*";
        } else {
            for (const std::string& name : taken) out += (out.empty() ? "" : ":") + name;
        }
    }
    // Takes nothing: an area without a test the filter takes runs none.
    return out.empty() ? std::string("-*") : out;
}

std::vector<std::string> areasTaken(const std::string& filter) {
    std::vector<std::string> areas;
    std::set<std::string> seen;
    forEachTest([&](const ::testing::TestSuite&, const ::testing::TestInfo& info) {
        if (!filterTakes(filter, fullName(info))) return;
        const std::string area = areaOfFile(info.file());
        // Areas keep the order in which their first taken test was registered; tests without an
        // area are listed under an empty name.
        if (seen.insert(area).second) areas.push_back(area);
    });
    return areas;
}

const std::string& currentArea() {
    return areaStore();
}

void setCurrentArea(const std::string& area) {
    areaStore() = area;
}

::testing::Environment* areaEnvironment(const char* file, ::testing::Environment* environment) {
    // A raw pointer, as AddGlobalTestEnvironment expects, which takes ownership of it.
    return new AreaEnvironment(areaOfFile(file), environment);
}

}  // namespace test
