#!/usr/bin/env bash
# ledger.sh [--windows] LEDGER.xlsx|LEDGER.csv [quorvane-ledger options...]
# Installs what is missing, builds quorvane-ledger and runs it on a ledger: the Linux program
# by default, or with --windows the Windows program under Wine. Paths are taken from where the
# command is run; the output goes beside the ledger as LEDGER.个提.xlsx (or .csv) unless -o says
# otherwise.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

windows=false
if [ "${1:-}" = --windows ]; then
  windows=true
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: scripts/ledger.sh [--windows] LEDGER.xlsx|LEDGER.csv [quorvane-ledger options]" >&2
  exit 2
fi

(cd "$here" && scripts/setup.sh)
if ! $windows; then
  (cd "$here" && cmake --preset native >/dev/null &&
    cmake --build --preset native --target quorvane-ledger >/dev/null)
  exec "$here/build/native/ledger/quorvane-ledger" "$@"
fi

(cd "$here" && cmake --preset windows >/dev/null &&
  cmake --build --preset windows --target quorvane-ledger >/dev/null)
# Wine reaches this machine's files through drive Z:, and takes Unix paths as they are. Under
# Wine a terminal is a console of the program's own, as a window opened by Explorer is on
# Windows, where the program waits for a key before it closes: standard input from a terminal
# is therefore not passed on (a ledger on standard input still is).
if [ -t 0 ]; then
  exec </dev/null
fi
exec "$here/scripts/wine-run.sh" "$here/build/windows/wineprefix" \
  "$here/build/windows/ledger/quorvane-ledger.exe" "$@"
