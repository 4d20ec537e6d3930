#!/usr/bin/env bash
# wine-run.sh [OPTIONS] PREFIX PROGRAM.exe [ARGS...]
# wine-run.sh [OPTIONS] PREFIX --host COMMAND [ARGS...]
#
# The one way this project runs a Windows program under Wine: every test, benchmark and
# scripts/run.sh goes through here. The program runs in PREFIX (made on first use by
# wine-prefix.sh) under a time limit, and the exit code is the program's.
#
#   (no display option)  headless: DISPLAY is unset, so no run binds the prefix to a display.
#                        Headless runs of a prefix run side by side on one wineserver that is
#                        kept warm after the last of them for QUORVANE_WINE_LINGER seconds
#                        (default 5; the test command keeps it for the whole run, so that no
#                        run starts while the server is on its way out).
#   --xvfb               on a private Xvfb started for this run alone (screen 1024x768x24
#                        unless QUORVANE_XVFB_SCREEN says otherwise).
#   --this-display       on the caller's DISPLAY.
#   --timeout SECONDS    how long the program may run (default: QUORVANE_WINE_TIMEOUT, else
#                        240; 0: no limit); then it is stopped and the exit code is 124.
#   --lock-wait SECONDS  how long to wait for the turn in the prefix (default:
#                        QUORVANE_WINE_LOCK_WAIT, else 120); then the run gives up with exit
#                        code 75, naming the runs that it waited for.
#   --say-exit-code      a run that ends with an exit code other than 0 says so on standard
#                        error (tests: Wine that fails to start a program prints nothing).
#
# A run with a display has the prefix to itself: it waits for every other run in the prefix to
# end, ends any server left in it, and ends the prefix's server (and with it Wine's desktop
# process) before its display goes. Wine binds the desktop to the display that the first program
# of a server saw, so a later run on another display must find no server left from this one.
#
# With --host, COMMAND is a Linux command run in the run's environment (WINEPREFIX, DISPLAY,
# WINEDEBUG set), on the run's display and in its turn; it starts its Windows programs with
# `wine` itself.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
  echo "usage: wine-run.sh [--xvfb | --this-display] [--timeout SECONDS] [--lock-wait SECONDS]" \
    "[--say-exit-code] PREFIX (PROGRAM.exe | --host COMMAND) [ARGS...]" >&2
  exit 2
}

display=none
limit=${QUORVANE_WINE_TIMEOUT:-240}
lock_wait=${QUORVANE_WINE_LOCK_WAIT:-120}
say_exit_code=""
while [ $# -gt 0 ]; do
  case $1 in
    --xvfb) display=xvfb ;;
    --this-display) display=this ;;
    --timeout) [ $# -ge 2 ] || usage; limit=$2; shift ;;
    --lock-wait) [ $# -ge 2 ] || usage; lock_wait=$2; shift ;;
    --say-exit-code) say_exit_code=1 ;;
    -*) usage ;;
    *) break ;;
  esac
  shift
done
[ $# -ge 2 ] || usage
# Wine wants an absolute prefix path.
prefix=$(realpath -m "$1")
shift
host=""
if [ "$1" = --host ]; then
  host=1
  shift
  [ $# -ge 1 ] || usage
fi

if [ "$display" = this ] && [ -z "${DISPLAY:-}" ]; then
  echo "wine-run: --this-display, but DISPLAY is not set" >&2
  exit 2
fi

"$here/wine-prefix.sh" "$prefix" || exit

export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
# Wine names files on this machine in the locale's character set: without a UTF-8 one (no LANG
# at all, as in a bare CI environment) a file with a Chinese name cannot be made. C.UTF-8 keeps
# the programs' ANSI code page at 1252, as a Western system's is.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  export LC_ALL=C.UTF-8
fi
[ "$display" = none ] && unset DISPLAY

runs=$prefix.runs
work=$(mktemp -d)
xvfb=""
program=""
holds_turn=""

end_server() {
  wineserver -k >/dev/null 2>&1
  timeout 20 wineserver -w >/dev/null 2>&1
}

finish() {
  local code=$?
  trap - EXIT INT TERM HUP
  if [ -n "$program" ]; then
    kill "$program" 2>/dev/null
  fi
  # The server goes first, while its display is still there.
  if [ -n "$holds_turn" ] && [ "$display" != none ]; then
    end_server
  fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -f "$runs/$$"
  rm -rf "$work"
  exit "$code"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Takes the turn: shared among headless runs, the prefix alone for a run with a display. Only
# this script holds the lock (every lasting process that it starts is started without the lock's
# descriptor, Wine's server and helpers included), so the turn ends with this script, even when
# it is killed. Each run that has its turn leaves a note in PREFIX.runs, so that one that gives
# up can say what it waited for.
mkdir -p "$runs"
exec 8>"$prefix.run.lock"
if [ "$display" = none ]; then kind=-s; else kind=-x; fi
if ! flock "$kind" -w "$lock_wait" 8; then
  {
    echo "wine-run: gave up after waiting ${lock_wait} s for a turn in the Wine prefix $prefix;"
    echo "  these runs in it did not end (pid, started, display, program):"
    for note in "$runs"/*; do
      [ -f "$note" ] || continue
      if kill -0 "${note##*/}" 2>/dev/null; then
        echo "  ${note##*/} $(cat "$note")"
      fi
    done
  } >&2
  exit 75
fi
holds_turn=1
for note in "$runs"/*; do
  [ -f "$note" ] && ! kill -0 "${note##*/}" 2>/dev/null && rm -f "$note"
done
echo "$(date '+%F %T') $display $*" >"$runs/$$"

# Runs the first program of a new server with its standard handles on /dev/null: Wine's helper
# processes start with it and inherit its handles, and would hold the caller's pipes open.
warm_up() {
  timeout 60 wine cmd.exe /c exit </dev/null >/dev/null 2>&1 7>&- 8>&-
}

if [ "$display" = none ]; then
  # Starting the server is done by one run at a time; a server that is already running makes
  # `wineserver` exit with code 2.
  exec 7>"$prefix.start.lock"
  flock 7
  rc=0
  wineserver -p"${QUORVANE_WINE_LINGER:-5}" >/dev/null 2>&1 7>&- 8>&- || rc=$?
  [ "$rc" -eq 0 ] && warm_up
  flock -u 7
  exec 7>&-
else
  # A server left by a run that was killed: its desktop may be bound to a display that is gone.
  end_server
  if [ "$display" = xvfb ]; then
    mkfifo "$work/display"
    # -displayfd picks a free display number and writes it once the server accepts
    # connections; Xvfb dies with this script even when the script is killed.
    setpriv --pdeathsig KILL -- Xvfb -displayfd 3 -screen 0 "${QUORVANE_XVFB_SCREEN:-1024x768x24}" \
      -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 8>&- &
    xvfb=$!
    if ! read -r -t 20 number <"$work/display"; then
      echo "wine-run: Xvfb did not start:" >&2
      sed 's/^/  | /' "$work/xvfb.log" >&2
      exit 1
    fi
    export DISPLAY=:$number
  fi
  # The server lives until this run ends it.
  if ! wineserver -p >/dev/null 2>&1 8>&-; then
    echo "wine-run: the wineserver of $prefix did not end or could not be started" >&2
    exit 1
  fi
  warm_up
fi

# In the background, so that a signal to this script ends the run at once; the explicit
# redirection keeps the caller's standard input, which a background command would lose.
if [ -n "$host" ]; then
  timeout --kill-after=5 "$limit" "$@" <&0 8>&- &
else
  timeout --kill-after=5 "$limit" wine "$@" <&0 8>&- &
fi
program=$!
started=$SECONDS
wait "$program"
code=$?
program=""
if [ "$code" -eq 124 ] && [ "$limit" != 0 ]; then
  echo "wine-run: $* did not end within ${limit} s and was stopped" >&2
elif [ "$code" -ne 0 ] && [ -n "$say_exit_code" ]; then
  echo "wine-run: exit code $code after $((SECONDS - started)) s: $*" >&2
fi
exit "$code"
