// The test programs' precompiled header is made in the target this file
// belongs to (tests/CMakeLists.txt); the file itself holds nothing.
