#!/usr/bin/env bash
# build-debian-source.sh PACKAGE PREFIX [--cmake-lists FILE] [--patch FILE] [CMAKE_ARGUMENT...]
# Builds a static library into PREFIX (include/, lib/) from Debian's own source package PACKAGE
# (libpng1.6, expat, minizip), with Debian's patches applied (security fixes included). The
# arguments choose the compiler, flags and dependencies: for Windows the MinGW toolchain and its
# static zlib (Debian ships no MinGW build of these), for the fuzzers clang with the fuzzers'
# sanitizer and coverage flags. A source without a CMake build of its own (minizip) is given
# one with --cmake-lists; --patch applies a fix of the project's own to its build files (after
# Debian's patches). The source is fetched through a private APT state inside the work
# directory next to PREFIX, so nothing under /etc or /var/lib/apt changes. Done once: a
# finished PREFIX is left as it is.
set -euo pipefail
package=$1
prefix=$2
shift 2
cmake_lists=
patches=()
while [ $# -gt 0 ]; do
  case $1 in
    --cmake-lists) cmake_lists=$2; shift 2 ;;
    --patch) patches+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
[ -f "$prefix/.quorvane-built" ] && exit 0

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"

# The deb-src twin of every entry of the system's Debian sources: same URIs, suites and keys.
sources=/etc/apt/sources.list.d/debian.sources
if [ ! -f "$sources" ]; then
  echo "build-debian-source: $sources is missing" >&2
  exit 1
fi
sed 's/^Types:.*/Types: deb-src/' "$sources" >"$work/src.sources"

apt_private=(-o "Dir::Etc::SourceList=$work/src.sources" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
apt-get "${apt_private[@]}" -q update
# Newest version first; a mirror may list a version whose files it does not (yet) hold.
versions=$(apt-cache "${apt_private[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rV -u)
dsc=
for version in $versions; do
  if (cd "$work/src" && apt-get "${apt_private[@]}" -q source --download-only "$package=$version"); then
    dsc=$work/src/${package}_${version#*:}.dsc
    break
  fi
  rm -f "$work"/src/*
done
if [ -z "$dsc" ]; then
  echo "build-debian-source: no version of Debian's $package source could be fetched" >&2
  exit 1
fi
echo "build-debian-source: building $package $version"
(cd "$work/src" && dpkg-source -x "$dsc" tree)
source_dir=$work/src/tree
# expat keeps its library in a subfolder of the package.
[ -f "$source_dir/expat/CMakeLists.txt" ] && source_dir=$source_dir/expat
if [ -n "$cmake_lists" ]; then
  cp "$cmake_lists" "$source_dir/CMakeLists.txt"
fi
for patch in "${patches[@]}"; do
  patch -d "$source_dir" -p1 <"$patch"
done

cmake -S "$source_dir" -B "$work/build" -G Ninja "$@" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$work/build" --parallel 2
cmake --install "$work/build"

rm -rf "$work"
touch "$prefix/.quorvane-built"
