#!/usr/bin/env bash
# interrupt_test.sh QUORVANE-LEDGER
# An interrupted run leaves no file behind and an earlier output as it was: the program reads a
# ledger from a pipe that stays open, has written part of its output into its temporary file
# (seen, not assumed), and is then interrupted as Ctrl+C interrupts it.
set -euo pipefail
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkfifo "$folder/ledger.csv"
echo earlier >"$folder/out.csv"

"$program" - -o "$folder/out.csv" <"$folder/ledger.csv" 2>"$folder/errors.txt" &
pid=$!
exec 3>"$folder/ledger.csv"
printf '平台类型,短信类型,销售类型,客户类型,单价,数量\r\n' >&3
# More than the program keeps in memory before it writes, so that its temporary file fills.
head -n 200000 < <(yes '正规,商超,S1,新客户,10,100') >&3

deadline=$((SECONDS + 30))
until [ -n "$(find "$folder" -name '.quorvane-ledger.*.tmp' -size +0c)" ]; do
  if [ $SECONDS -ge $deadline ]; then
    echo "FAIL: the program wrote no temporary file within 30 s" >&2
    exit 1
  fi
  sleep 0.05
done

kill -INT "$pid"
status=0
wait "$pid" || status=$?
exec 3>&-
if [ "$status" -ne 130 ]; then
  echo "FAIL: exit status $status, expected 130 (ended by SIGINT)" >&2
  exit 1
fi
left=$(cd "$folder" && ls -A | sort | tr '\n' ' ')
if [ "$left" != "errors.txt ledger.csv out.csv " ]; then
  echo "FAIL: files left after the interrupted run: $left" >&2
  exit 1
fi
if [ "$(cat "$folder/out.csv")" != earlier ]; then
  echo "FAIL: the earlier output was changed" >&2
  exit 1
fi
echo "1 passed, 0 failed"
