# Static libraries built from Debian's own source packages by scripts/build-debian-source.sh,
# once per build tree, at configure time, into ${CMAKE_BINARY_DIR}/deps/<name>: for Windows
# (Debian ships no MinGW build of libpng, expat or minizip), instrumented for the fuzzers, and
# minizip everywhere (with a fix of ours, see Workbook.cmake).
include_guard(GLOBAL)

# quorvane_build_debian_source(<package> <prefix> [--cmake-lists <file>] [<cmake argument>...])
function(quorvane_build_debian_source package prefix)
  # A prefix is built again when what it is built from changes: the arguments, and the files
  # they name (a patch, a CMakeLists.txt), stamped into its marker.
  set(stamp "${package} ${ARGN}")
  foreach(argument IN LISTS ARGN)
    if(EXISTS "${argument}" AND NOT IS_DIRECTORY "${argument}")
      file(SHA256 "${argument}" digest)
      string(APPEND stamp " ${digest}")
    endif()
  endforeach()
  string(SHA256 stamp "${stamp}")
  set(marker "${prefix}/.quorvane-built")
  if(EXISTS "${marker}")
    file(READ "${marker}" built)
    if(built STREQUAL stamp)
      return()
    endif()
    file(REMOVE "${marker}")
  endif()
  message(STATUS "Building ${package} from Debian's source into ${prefix}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/deps")
  set(log "${CMAKE_BINARY_DIR}/deps/${package}-build.log")
  execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/build-debian-source.sh" ${package} ${prefix} ${ARGN}
    OUTPUT_FILE "${log}"
    ERROR_FILE "${log}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building ${package} failed; see ${log}")
  endif()
  file(WRITE "${marker}" "${stamp}")
endfunction()

if(CMAKE_CROSSCOMPILING AND WIN32)
  list(GET CMAKE_FIND_ROOT_PATH 0 mingw_root)
  # The MinGW toolchain, and zlib as the static archive: FindZLIB would prefer libz.dll.a,
  # which needs zlib1.dll at run time.
  # In the cache: this file is read once (include_guard) but its users live in several folders.
  set(QUORVANE_MINGW_DEPENDENCY_ARGS
      "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
      "-DZLIB_LIBRARY=${mingw_root}/lib/libz.a" "-DZLIB_INCLUDE_DIR=${mingw_root}/include"
      CACHE INTERNAL "How a dependency is built for Windows")
  set(ZLIB_INCLUDE_DIR "${mingw_root}/include" CACHE PATH "" FORCE)
  set(ZLIB_LIBRARY "${mingw_root}/lib/libz.a" CACHE FILEPATH "" FORCE)
endif()

# The arguments that build a dependency's C code with the fuzzers' instrumentation: the C
# compiler that goes with the project's clang++, and the flags.
function(quorvane_instrumented_c_args out flags)
  string(REGEX REPLACE "clang\\+\\+" "clang" c_compiler "${CMAKE_CXX_COMPILER}")
  list(JOIN flags " " c_flags)
  set(${out} "-DCMAKE_C_COMPILER=${c_compiler}" "-DCMAKE_C_FLAGS=${c_flags}" PARENT_SCOPE)
endfunction()
