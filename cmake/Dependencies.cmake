# Every library the program and its tests are built with.
find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Widgets Network Concurrent HttpServer WebSockets PrintSupport
  Svg SvgWidgets Pdf PdfWidgets Test)
# Bluetooth printers. Qt Bluetooth is an add-on that a Windows or macOS Qt may
# lack; there the program builds without it and finds no Bluetooth adapter.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(Qt6 6.4 REQUIRED COMPONENTS Bluetooth)
else()
  find_package(Qt6 6.4 OPTIONAL_COMPONENTS Bluetooth)
endif()
find_package(QCoro6 REQUIRED COMPONENTS Core Network WebSockets)
find_package(SQLiteCpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(Qt6Keychain REQUIRED)
# The print queues of Linux and macOS; Windows prints through its own
# spooler, part of the system.
if(NOT WIN32)
  find_package(Cups REQUIRED)
endif()

# zint ships no CMake package.
find_library(ZINT_LIBRARY NAMES zint REQUIRED)
find_path(ZINT_INCLUDE_DIR NAMES zint.h REQUIRED)
if(NOT TARGET zint::zint)
  add_library(zint::zint UNKNOWN IMPORTED)
  set_target_properties(zint::zint PROPERTIES
    IMPORTED_LOCATION "${ZINT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${ZINT_INCLUDE_DIR}")
endif()

if(TOVAN_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TOVAN_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
