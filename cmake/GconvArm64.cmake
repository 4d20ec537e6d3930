# The tests' code page 936 helper uses iconv, whose converters are modules of the C library that
# Debian's aarch64 cross sysroot does not hold. scripts/fetch-gconv-arm64.sh takes the one
# module from Debian's libc6 for arm64, once per build tree at configure time, and the tests run
# under qemu-user with GCONV_PATH pointing at it.
include_guard(GLOBAL)

set(QUORVANE_GCONV_DIR "${CMAKE_BINARY_DIR}/deps/gconv")
if(NOT EXISTS "${QUORVANE_GCONV_DIR}/.quorvane-fetched")
  message(STATUS "Fetching the aarch64 GBK converter into ${QUORVANE_GCONV_DIR}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/deps")
  execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-gconv-arm64.sh" "${QUORVANE_GCONV_DIR}"
    OUTPUT_FILE "${CMAKE_BINARY_DIR}/deps/gconv-fetch.log"
    ERROR_FILE "${CMAKE_BINARY_DIR}/deps/gconv-fetch.log"
    RESULT_VARIABLE gconv_result)
  if(NOT gconv_result EQUAL 0)
    message(FATAL_ERROR "Fetching the GBK converter failed; see "
                        "${CMAKE_BINARY_DIR}/deps/gconv-fetch.log")
  endif()
endif()
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E "GCONV_PATH=${QUORVANE_GCONV_DIR}")
