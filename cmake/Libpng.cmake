# libpng (with zlib) as the target PNG::PNG, visible to the whole build. Natively it is Debian's
# libpng-dev. Two builds need it compiled from Debian's own source package instead, which
# scripts/build-debian-source.sh does once per build tree, at configure time:
# - Windows: Debian has no MinGW build of it; it is linked with the static MinGW zlib, so the
#   program needs no DLL of either.
# - the fuzzers (QUORVANE_LIBPNG_INSTRUMENTATION set to their compile flags): Debian's libpng
#   is not instrumented, so the fuzzer could not see which of the decoder's paths an input takes
#   and AddressSanitizer could not watch its reads. zlib stays Debian's.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)

set(QUORVANE_LIBPNG_PREFIX "${CMAKE_BINARY_DIR}/deps/libpng")
set(libpng_options -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
                   -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON
                   -DSKIP_INSTALL_FILES=ON)

if(CMAKE_CROSSCOMPILING AND WIN32)
  quorvane_build_debian_source(libpng1.6 ${QUORVANE_LIBPNG_PREFIX} ${QUORVANE_MINGW_DEPENDENCY_ARGS}
                               ${libpng_options})
  # With the package mode ONLY, a prefix is searched only when it is under a find root.
  list(APPEND CMAKE_FIND_ROOT_PATH "${QUORVANE_LIBPNG_PREFIX}")
  set(PNG_LIBRARY "${QUORVANE_LIBPNG_PREFIX}/lib/libpng16.a" CACHE FILEPATH "" FORCE)
elseif(DEFINED QUORVANE_LIBPNG_INSTRUMENTATION)
  quorvane_instrumented_c_args(instrumented_args "${QUORVANE_LIBPNG_INSTRUMENTATION}")
  quorvane_build_debian_source(libpng1.6 ${QUORVANE_LIBPNG_PREFIX} ${instrumented_args}
                               ${libpng_options})
  # Its own png.h and pnglibconf.h, not the ones of Debian's libpng-dev.
  set(PNG_PNG_INCLUDE_DIR "${QUORVANE_LIBPNG_PREFIX}/include" CACHE PATH "" FORCE)
  set(PNG_LIBRARY "${QUORVANE_LIBPNG_PREFIX}/lib/libpng16.a" CACHE FILEPATH "" FORCE)
endif()

find_package(PNG REQUIRED)
set_target_properties(PNG::PNG ZLIB::ZLIB PROPERTIES IMPORTED_GLOBAL TRUE)
