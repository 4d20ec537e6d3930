# The workbook's two libraries as the targets Quorvane::Expat (the streaming XML parser) and
# Quorvane::Minizip (the zip container, from zlib's contrib; with zlib). Natively expat is
# Debian's libexpat1-dev. minizip is always compiled from Debian's own source package
# (scripts/build-debian-source.sh, once per build tree), with one fix of ours: minizip 1.1
# compares an entry's sizes with (unsigned long)-1 to know that the real ones are in its ZIP64
# extra field, which is 0xFFFFFFFF only where a long has 32 bits; on Linux the field was never
# read and a sound package whose directory says 0xFFFFFFFF (as NPOI writes them) looked damaged.
# Like libpng, two builds compile expat from Debian's source too:
# - Windows: static, with the static MinGW zlib, so the program needs no DLL of any of them;
# - the fuzzers (QUORVANE_WORKBOOK_INSTRUMENTATION set to their compile flags): so that the
#   fuzzer is guided through the parser and the container code and AddressSanitizer watches
#   their reads and writes.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Libpng.cmake)  # zlib as ZLIB::ZLIB, found the same way

set(expat_options -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF
                  -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_SHARED_LIBS=OFF
                  -DEXPAT_LARGE_SIZE=ON)
set(expat_patch --patch ${CMAKE_CURRENT_LIST_DIR}/deps/expat-config-dtd.patch)
set(minizip_lists --cmake-lists ${CMAKE_CURRENT_LIST_DIR}/deps/minizip-CMakeLists.txt
                  --patch ${CMAKE_CURRENT_LIST_DIR}/deps/minizip-zip64-extra.patch)
set(deps_prefix "${CMAKE_BINARY_DIR}/deps")

if(CMAKE_CROSSCOMPILING AND WIN32)
  quorvane_build_debian_source(expat ${deps_prefix}/expat ${expat_patch} ${QUORVANE_MINGW_DEPENDENCY_ARGS}
                               ${expat_options})
  quorvane_build_debian_source(minizip ${deps_prefix}/minizip ${minizip_lists}
                               ${QUORVANE_MINGW_DEPENDENCY_ARGS})
  set(workbook_prefixes ${deps_prefix}/expat ${deps_prefix}/minizip)
elseif(DEFINED QUORVANE_WORKBOOK_INSTRUMENTATION)
  quorvane_instrumented_c_args(instrumented_args "${QUORVANE_WORKBOOK_INSTRUMENTATION}")
  quorvane_build_debian_source(expat ${deps_prefix}/expat ${expat_patch} ${instrumented_args}
                               ${expat_options})
  quorvane_build_debian_source(minizip ${deps_prefix}/minizip ${minizip_lists}
                               ${instrumented_args})
  set(workbook_prefixes ${deps_prefix}/expat ${deps_prefix}/minizip)
else()
  quorvane_build_debian_source(minizip ${deps_prefix}/minizip ${minizip_lists})
endif()

if(workbook_prefixes)
  # Only the prefixes built here: not Debian's headers or libraries of the same names.
  find_path(QUORVANE_EXPAT_INCLUDE_DIR expat.h PATHS ${deps_prefix}/expat/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(QUORVANE_EXPAT_LIBRARY NAMES expat libexpat PATHS ${deps_prefix}/expat/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
  find_path(QUORVANE_EXPAT_INCLUDE_DIR expat.h)
  find_library(QUORVANE_EXPAT_LIBRARY expat)
endif()
# minizip is the static library built here, whatever else the system has.
set(QUORVANE_MINIZIP_INCLUDE_DIR ${deps_prefix}/minizip/include/minizip)
set(QUORVANE_MINIZIP_LIBRARY ${deps_prefix}/minizip/lib/libminizip.a)
foreach(found QUORVANE_EXPAT_INCLUDE_DIR QUORVANE_EXPAT_LIBRARY)
  if(NOT ${found})
    message(FATAL_ERROR "${found} not found: scripts/setup.sh installs libexpat1-dev")
  endif()
endforeach()

add_library(Quorvane::Expat UNKNOWN IMPORTED GLOBAL)
set_target_properties(Quorvane::Expat PROPERTIES
  IMPORTED_LOCATION "${QUORVANE_EXPAT_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${QUORVANE_EXPAT_INCLUDE_DIR}")
if(workbook_prefixes)
  # Built static with 64-bit byte offsets (a long is 32 bits on Windows): the header must be
  # read with the settings the library was built with.
  set_property(TARGET Quorvane::Expat PROPERTY INTERFACE_COMPILE_DEFINITIONS XML_STATIC XML_LARGE_SIZE)
endif()
add_library(Quorvane::Minizip UNKNOWN IMPORTED GLOBAL)
set_target_properties(Quorvane::Minizip PROPERTIES
  IMPORTED_LOCATION "${QUORVANE_MINIZIP_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${QUORVANE_MINIZIP_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
