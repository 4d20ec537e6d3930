#!/usr/bin/env bash
# The whole test run: installs what is missing, then builds and tests the core natively (g++,
# and clang), on 64-bit Arm under qemu-user (a CPU without x87), the Windows program and its
# tests under Wine, and runs the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh

# On every exit, success or failure: ends the wineserver of every Wine prefix of the build trees,
# and with it whatever still runs in that prefix. (Each run's Xvfb ends with its runner.)
cleanup() {
  local prefix
  for prefix in "$PWD"/build/*/wineprefix*/; do
    [ -f "$prefix/system.reg" ] || continue
    WINEPREFIX=${prefix%/} wineserver -k 2>/dev/null || true
    WINEPREFIX=${prefix%/} timeout 20 wineserver -w 2>/dev/null || true
  done
}
trap cleanup EXIT
# Each prefix's headless wineserver stays for the whole run (cleanup ends it), rather than going
# away a few seconds after its last client: a program started just as its server leaves is the
# likeliest cause of the rare test that ended with exit code 1 at once and without a word.
export QUORVANE_WINE_LINGER=900

for preset in native native-clang aarch64 windows fuzz; do
  echo "=== $preset ==="
  cmake --preset "$preset" -DQUORVANE_WERROR=ON >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
