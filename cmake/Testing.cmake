# GoogleTest: Debian's libgtest-dev natively, and for the Windows build the sources Debian ships
# in /usr/src/googletest, compiled with the cross toolchain.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# quorvane_add_gtest(<name> SOURCES <file>... LIBRARIES <lib>... [DISPLAY [PREFIX <name>]]
#                    [TIMEOUT <seconds>] [TEST_PREFIX <prefix>] [NO_PRETTY_VALUES]
#                    [PROPERTIES <property> <value>...]):
# one GoogleTest executable whose cases ctest lists one by one, each case a run of its own. In
# the Windows build every run (discovery included) goes through the Wine runner: headless, or
# with DISPLAY on a private Xvfb, taking turns with the other display runs (see Wine.cmake).
# TIMEOUT is each case's limit (default 120 s). Discovery runs at test time, so the test
# executables are only started under Wine when the tests run, not while building. The first
# discovery of a build tree also makes its Wine prefix, which may need a second attempt on a
# loaded machine. A property's value must be a single item (gtest_discover_tests flattens lists).
function(quorvane_add_gtest name)
  cmake_parse_arguments(ARG "DISPLAY;NO_PRETTY_VALUES" "TIMEOUT;TEST_PREFIX;PREFIX"
                        "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main quorvane_warnings)
  _quorvane_wine_options()
  quorvane_wine_runner(runner ${wine_options})
  if(runner)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR "${runner}")
  endif()
  quorvane_wine_test_properties(properties ${wine_options})
  set(options)
  if(ARG_NO_PRETTY_VALUES)
    list(APPEND options NO_PRETTY_VALUES)
  endif()
  if(ARG_TEST_PREFIX)
    list(APPEND options TEST_PREFIX ${ARG_TEST_PREFIX})
  endif()
  gtest_discover_tests(${name} ${options} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
                       PROPERTIES ${properties} ${ARG_PROPERTIES})
endfunction()
