# libpng (with zlib) as the target PNG::PNG, visible to the whole build. Natively it is Debian's
# libpng-dev. Two builds need it compiled from Debian's own source package instead, which
# scripts/build-libpng.sh does once per build tree, at configure time:
# - Windows: Debian has no MinGW build of it; it is linked with the static MinGW zlib, so the
#   program needs no DLL of either.
# - the fuzzers (QUORVANE_LIBPNG_INSTRUMENTATION set to their compile flags): Debian's libpng
#   is not instrumented, so the fuzzer could not see which of the decoder's paths an input takes
#   and AddressSanitizer could not watch its reads. zlib stays Debian's.
include_guard(GLOBAL)

set(QUORVANE_LIBPNG_PREFIX "${CMAKE_BINARY_DIR}/deps/libpng")

function(quorvane_build_libpng)
  if(EXISTS "${QUORVANE_LIBPNG_PREFIX}/.quorvane-built")
    return()
  endif()
  message(STATUS "Building libpng from Debian's source into ${QUORVANE_LIBPNG_PREFIX}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/deps")
  execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/build-libpng.sh" "${QUORVANE_LIBPNG_PREFIX}" ${ARGN}
    OUTPUT_FILE "${CMAKE_BINARY_DIR}/deps/libpng-build.log"
    ERROR_FILE "${CMAKE_BINARY_DIR}/deps/libpng-build.log"
    RESULT_VARIABLE libpng_result)
  if(NOT libpng_result EQUAL 0)
    message(FATAL_ERROR "Building libpng failed; see ${CMAKE_BINARY_DIR}/deps/libpng-build.log")
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING AND WIN32)
  list(GET CMAKE_FIND_ROOT_PATH 0 mingw_root)
  # FindZLIB would prefer libz.dll.a, which needs zlib1.dll at run time: name the archive.
  quorvane_build_libpng("-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
                        "-DZLIB_LIBRARY=${mingw_root}/lib/libz.a"
                        "-DZLIB_INCLUDE_DIR=${mingw_root}/include")
  # With the package mode ONLY, a prefix is searched only when it is under a find root.
  list(APPEND CMAKE_FIND_ROOT_PATH "${QUORVANE_LIBPNG_PREFIX}")
  set(ZLIB_INCLUDE_DIR "${mingw_root}/include" CACHE PATH "" FORCE)
  # The import library libz.dll.a would need zlib1.dll at run time.
  set(ZLIB_LIBRARY "${mingw_root}/lib/libz.a" CACHE FILEPATH "" FORCE)
  set(PNG_LIBRARY "${QUORVANE_LIBPNG_PREFIX}/lib/libpng16.a" CACHE FILEPATH "" FORCE)
elseif(DEFINED QUORVANE_LIBPNG_INSTRUMENTATION)
  # The C compiler that goes with the project's clang++.
  string(REGEX REPLACE "clang\\+\\+" "clang" c_compiler "${CMAKE_CXX_COMPILER}")
  list(JOIN QUORVANE_LIBPNG_INSTRUMENTATION " " c_flags)
  quorvane_build_libpng("-DCMAKE_C_COMPILER=${c_compiler}" "-DCMAKE_C_FLAGS=${c_flags}")
  # Its own png.h and pnglibconf.h, not the ones of Debian's libpng-dev.
  set(PNG_PNG_INCLUDE_DIR "${QUORVANE_LIBPNG_PREFIX}/include" CACHE PATH "" FORCE)
  set(PNG_LIBRARY "${QUORVANE_LIBPNG_PREFIX}/lib/libpng16.a" CACHE FILEPATH "" FORCE)
endif()

find_package(PNG REQUIRED)
set_target_properties(PNG::PNG ZLIB::ZLIB PROPERTIES IMPORTED_GLOBAL TRUE)
