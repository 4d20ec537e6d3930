#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages. Quick when all is there.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format python3 pkg-config
  libgtest-dev googletest libbenchmark-dev libpng-dev zlib1g-dev libexpat1-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine64 fonts-wine xvfb xauth x11-utils fonts-wqy-microhei imagemagick
  g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user
  dpkg-dev ca-certificates
  # Real spreadsheet files and independent readers for the ledger's tests; GNU time for the
  # benchmarks' peak memory.
  libreoffice-calc python3-openpyxl python3-xlsxwriter time
  # More real writers of workbooks for the ledger's tests (tests/ledger/writers/): pandas,
  # Gnumeric's ssconvert, and Node.js with npm for exceljs and SheetJS.
  gnumeric python3-pandas nodejs npm
)
missing=()
for p in "${packages[@]}"; do
  # A Node.js installed from elsewhere (NodeSource's nodejs package) brings its own npm and
  # conflicts with Debian's: an npm on PATH is npm enough.
  if [ "$p" = npm ] && command -v npm >/dev/null; then
    continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
