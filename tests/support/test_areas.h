#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The tests of every area (a folder below tests/) are one program; a run
// takes the tests of one area (`--area=NAME`), as if the area were a
// program of its own: its global environments set up, the others' not.
namespace test {

// The area of a test file: the folder below tests/ that holds it, or ""
// for a file outside tests/.
std::string areaOfFile(const std::string& path);

// Whether GoogleTest's filter (positive patterns, then optionally '-' and
// negative ones, each separated by ':', with * and ?) takes the test of
// this full name ("Suite.Name").
bool filterTakes(const std::string& filter, const std::string& fullName);

// The filter that takes the tests of `area` that `filter` takes, written
// as whole suites where it takes a suite whole.
std::string areaFilter(const std::string& area, const std::string& filter);

// The areas of the tests `filter` takes, each once, in the program's order.
std::vector<std::string> areasTaken(const std::string& filter);

// The area this run takes ("" when it was given none).
const std::string& currentArea();
void setCurrentArea(const std::string& area);

// A global environment of the area whose file is `file` (pass __FILE__):
// it sets up and tears down only in a run of that area.
::testing::Environment* areaEnvironment(const char* file, ::testing::Environment* environment);

}  // namespace test
