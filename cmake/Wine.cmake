# Windows executables built here run under Wine, always through scripts/wine-run.sh, in Wine
# prefixes of the build tree:
#   wineprefix          headless runs (no display), side by side on one warm wineserver;
#   wineprefix-display  runs on a private Xvfb each, one at a time, each ending the prefix's
#                       server before its display goes (scripts/run.sh uses it too);
#   wineprefix-<name>   the same for a group of display tests that should not wait for the
#                       others (PREFIX <name> below): display runs in different prefixes run
#                       side by side.
# Test executables (and gtest's test discovery) start through the runner; in a native build
# they are simply run.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(QUORVANE_WINE_RUN "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh")
  set(QUORVANE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(QUORVANE_WINEPREFIX_DISPLAY "${CMAKE_BINARY_DIR}/wineprefix-display")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVANE_WINE_RUN};${QUORVANE_WINEPREFIX}")
endif()

# The options shared by the functions below: [DISPLAY [PREFIX <name>]] [TIMEOUT <seconds>].
# TIMEOUT is the test's limit in ctest (default 120 s).
macro(_quorvane_wine_options)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(wine_options TIMEOUT ${ARG_TIMEOUT})
  if(ARG_DISPLAY)
    list(APPEND wine_options DISPLAY)
    if(ARG_PREFIX)
      list(APPEND wine_options PREFIX ${ARG_PREFIX})
    endif()
  endif()
endmacro()

# quorvane_wine_runner(<out-var> TIMEOUT <seconds> [DISPLAY [PREFIX <name>]]): the command that
# runs a program under the runner (the program and its arguments follow it), or nothing in a
# native build. The runner's own limits lie within the test's TIMEOUT: a quarter for waiting
# for a turn in the prefix, the rest but 15 s for the program, so that the runner ends the
# server and the display, and says what happened, before ctest stops it.
function(quorvane_wine_runner out)
  cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT;PREFIX" "" ${ARGN})
  set(runner)
  if(ARG_TIMEOUT LESS 30)
    message(FATAL_ERROR "a test under Wine needs a TIMEOUT of at least 30 s, not ${ARG_TIMEOUT}")
  endif()
  if(QUORVANE_WINE_RUN)
    math(EXPR lock_wait "${ARG_TIMEOUT} / 4")
    math(EXPR program_limit "${ARG_TIMEOUT} - ${lock_wait} - 15")
    set(runner ${QUORVANE_WINE_RUN} --timeout ${program_limit} --lock-wait ${lock_wait}
               --say-exit-code)
    if(ARG_DISPLAY AND ARG_PREFIX)
      list(APPEND runner --xvfb ${CMAKE_BINARY_DIR}/wineprefix-${ARG_PREFIX})
    elseif(ARG_DISPLAY)
      list(APPEND runner --xvfb ${QUORVANE_WINEPREFIX_DISPLAY})
    else()
      list(APPEND runner ${QUORVANE_WINEPREFIX})
    endif()
  endif()
  set(${out} ${runner} PARENT_SCOPE)
endfunction()

# quorvane_wine_test_properties(<out-var> TIMEOUT <seconds> [DISPLAY [PREFIX <name>]]): the
# properties of a test that runs through the runner, as a list for set_tests_properties or
# gtest_discover_tests: its time limit and, for a DISPLAY test, a ctest resource lock on its
# prefix, so that ctest runs the display tests of a prefix one at a time rather than letting
# them spend their time waiting for their turn.
function(quorvane_wine_test_properties out)
  cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT;PREFIX" "" ${ARGN})
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_DISPLAY AND QUORVANE_WINE_RUN)
    if(NOT ARG_PREFIX)
      set(ARG_PREFIX display)
    endif()
    list(APPEND properties RESOURCE_LOCK quorvane_wineprefix_${ARG_PREFIX})
  endif()
  set(${out} ${properties} PARENT_SCOPE)
endfunction()

# quorvane_add_wine_test(NAME <name> COMMAND <target> [<arg>...] [DISPLAY [PREFIX <name>]]
#                        [TIMEOUT <seconds>] [PROPERTIES <property> <value>...])
# A test that runs an executable target of this build with the given arguments; in the Windows
# build through the runner (headless, or with DISPLAY on a private Xvfb), with the test's
# standard input and output passed through. It passes when the program exits with 0, unless
# PROPERTIES (e.g. PASS_REGULAR_EXPRESSION) say otherwise.
function(quorvane_add_wine_test)
  cmake_parse_arguments(ARG "DISPLAY" "NAME;TIMEOUT;PREFIX" "COMMAND;PROPERTIES" ${ARGN})
  _quorvane_wine_options()
  list(POP_FRONT ARG_COMMAND target)
  quorvane_wine_runner(runner ${wine_options})
  add_test(NAME ${ARG_NAME} COMMAND ${runner} $<TARGET_FILE:${target}> ${ARG_COMMAND})
  quorvane_wine_test_properties(properties ${wine_options})
  set_tests_properties(${ARG_NAME} PROPERTIES ${properties} ${ARG_PROPERTIES})
endfunction()
