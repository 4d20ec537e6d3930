#!/usr/bin/env bash
# fetch-gconv-arm64.sh DIR
# Puts the aarch64 C library's code page 936 (GBK) converter into DIR, for tests run under
# qemu-user with GCONV_PATH=DIR. Debian's cross sysroot (libc6-arm64-cross) has no iconv
# modules, so the module comes from Debian's own libc6 package for arm64, fetched through a
# private APT state inside DIR's work directory: nothing under /etc or /var/lib changes and no
# architecture is added to the system. Done once: a finished DIR is left as it is.
set -euo pipefail
dir=$1
[ -f "$dir/.quorvane-fetched" ] && exit 0

work=$dir.work
rm -rf "$work" "$dir"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/deb" "$dir"

sources=/etc/apt/sources.list.d/debian.sources
if [ ! -f "$sources" ]; then
  echo "fetch-gconv-arm64: $sources is missing" >&2
  exit 1
fi
cp "$sources" "$work/bin.sources"

apt_private=(-o "Dir::Etc::SourceList=$work/bin.sources" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o Dir::State::status=/dev/null
  -o APT::Architecture=arm64 -o APT::Architectures::=arm64 -o APT::Sandbox::User=root)
apt-get "${apt_private[@]}" -q update
(cd "$work/deb" && apt-get "${apt_private[@]}" -q download libc6:arm64)
dpkg-deb -x "$work"/deb/libc6_*_arm64.deb "$work/root"

gconv=$work/root/usr/lib/aarch64-linux-gnu/gconv
cp "$gconv/GBK.so" "$gconv/gconv-modules" "$dir/"
cp -r "$gconv/gconv-modules.d" "$dir/"
rm -rf "$work"
touch "$dir/.quorvane-fetched"
