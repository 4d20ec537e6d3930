#!/usr/bin/env bash
# signals_test.sh QUORVANE-LEDGER
# The real program under the signals and limits a shell gives it. Each case starts it on a
# ledger read from a FIFO that stays open, waits until its temporary file has filled (seen, not
# assumed: the program is then past its start-up), and acts on it.
set -uo pipefail
program=$1
folder=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; rm -rf "$folder"' EXIT
failed=0
passed=0
fail() {
  echo "FAIL: $*" >&2
  failed=$((failed + 1))
}

header='平台类型,短信类型,销售类型,客户类型,单价,数量'
row='正规,商超,S1,新客户,10,100'
rows=200000
# More than the program keeps in memory before it writes, so that its temporary file fills.
{
  printf '%s\r\n' "$header"
  head -n "$rows" < <(yes "$row")
} >"$folder/big.csv"

# start [COMMAND-PREFIX...]: starts the program, as `COMMAND-PREFIX... program`, on a FIFO into
# which the big ledger goes, with its output to out.csv (holding "earlier"); returns when the
# temporary file has filled. Sets pid; the FIFO stays open on descriptor 3.
start() {
  rm -f "$folder/ledger.fifo"
  mkfifo "$folder/ledger.fifo"
  echo earlier >"$folder/out.csv"
  "$@" "$program" - -o "$folder/out.csv" <"$folder/ledger.fifo" 2>"$folder/errors.txt" &
  pid=$!
  exec 3>"$folder/ledger.fifo"
  cat "$folder/big.csv" >&3
  local deadline=$((SECONDS + 30))
  until [ -n "$(find "$folder" -name '.quorvane-ledger.*.tmp' -size +0c)" ]; do
    if [ $SECONDS -ge $deadline ]; then
      fail "the program wrote no temporary file within 30 s"
      return 1
    fi
    sleep 0.05
  done
}

# finish: ends the input and waits for the program; sets status.
finish() {
  exec 3>&-
  status=0
  wait "$pid" || status=$?
}

files_left() {
  (cd "$folder" && ls -A | grep -v -e '^big.csv$' -e '^ledger.fifo$' -e '^errors.txt$' | sort |
    tr '\n' ' ')
}

# A signal that is not ignored ends the run with the signal's own status; it leaves no
# temporary file and the earlier output as it was. `env --default-signal` undoes what a shell
# gives a background job (SIGINT ignored).
for signal in INT TERM HUP; do
  start env --default-signal || continue
  kill -s "$signal" "$pid"
  finish
  expected=$((128 + $(kill -l "$signal")))
  if [ "$status" -ne "$expected" ]; then
    fail "SIG$signal: exit status $status, expected $expected"
  elif [ "$(files_left)" != "out.csv " ] || [ "$(cat "$folder/out.csv")" != earlier ]; then
    fail "SIG$signal: left $(files_left)with out.csv: $(head -c 40 "$folder/out.csv")"
  else
    passed=$((passed + 1))
  fi
done

# A signal the caller ignored (nohup, a script's background job) stays ignored: the run goes on
# to a complete output.
for signal in HUP INT; do
  start env --default-signal --ignore-signal="$signal" || continue
  kill -s "$signal" "$pid"
  finish
  if [ "$status" -ne 0 ] || [ "$(wc -l <"$folder/out.csv")" -ne $((rows + 1)) ]; then
    fail "SIG$signal ignored by the caller: exit status $status, $(wc -l <"$folder/out.csv") lines"
  else
    passed=$((passed + 1))
  fi
done

# A run killed outright cannot clean up: what it leaves is recognisably named, by its process.
start env --default-signal || true
kill -s KILL "$pid"
finish
if [ "$(files_left)" != ".quorvane-ledger.$pid.0.tmp out.csv " ]; then
  fail "SIGKILL: left $(files_left)"
else
  passed=$((passed + 1))
fi
rm -f "$folder"/.quorvane-ledger.*

# Standard output whose reader has gone: SIGPIPE ends the run as it ends any tool (141); when
# the caller ignores SIGPIPE, the failed write ends it with a message that the output is
# incomplete.
for case in default ignored; do
  if [ $case = default ]; then
    prefix=(env --default-signal)
  else
    prefix=(env --default-signal --ignore-signal=PIPE)
  fi
  "${prefix[@]}" "$program" "$folder/big.csv" -o - 2>"$folder/errors.txt" | head -n 1 >/dev/null
  status=${PIPESTATUS[0]}
  if [ $case = default ] && [ "$status" -ne 141 ]; then
    fail "stdout closed: exit status $status, expected 141"
  elif [ $case = ignored ] &&
    { [ "$status" -ne 2 ] || ! grep -q '^输出不完整：.*Broken pipe' "$folder/errors.txt"; }; then
    fail "stdout closed, SIGPIPE ignored: exit status $status, $(cat "$folder/errors.txt")"
  else
    passed=$((passed + 1))
  fi
done

# Standard error that is a pipe nobody reads: the messages are lost, the run is not.
rm -f "$folder/stderr.fifo"
mkfifo "$folder/stderr.fifo"
exec 5<>"$folder/stderr.fifo" 6>"$folder/stderr.fifo" 5<&-
echo earlier >"$folder/out.csv"
status=0
env --default-signal "$program" "$folder/big.csv" -o "$folder/out.csv" 2>&6 || status=$?
exec 6>&-
rm "$folder/stderr.fifo"
if [ "$status" -ne 0 ] || [ "$(wc -l <"$folder/out.csv")" -ne $((rows + 1)) ]; then
  fail "stderr closed: exit status $status, $(wc -l <"$folder/out.csv") lines"
else
  passed=$((passed + 1))
fi

# A file-size limit (ulimit -f, in KiB) fails the write like a full disk: a message naming the
# output, exit status 2, no file left, the earlier output as it was.
echo earlier >"$folder/out.csv"
status=0
(
  ulimit -f 256
  exec env --default-signal "$program" "$folder/big.csv" -o "$folder/out.csv"
) 2>"$folder/errors.txt" || status=$?
if [ "$status" -ne 2 ] ||
  ! grep -q "^没有写出任何文件：无法写出“$folder/out.csv”：文件超出了允许的大小（File too large）" \
    "$folder/errors.txt"; then
  fail "ulimit -f: exit status $status, $(cat "$folder/errors.txt")"
elif [ "$(files_left)" != "out.csv " ] || [ "$(cat "$folder/out.csv")" != earlier ]; then
  fail "ulimit -f: left $(files_left)"
else
  passed=$((passed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
