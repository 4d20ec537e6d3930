#!/usr/bin/env bash
# outputs_test.sh QUORVANE-LEDGER FAIL-FOLDER-SYNC-LIBRARY
# The real program writing where a shell and the system put it: standard output opened by the
# shell (>>), a full disk and a read-only one (small tmpfs mounts: needs root), a folder it may
# not write (as another user), and a folder whose flush to the disk fails.
set -uo pipefail
program=$1
fail_folder_sync=$(realpath "$2")
folder=$(mktemp -d)
chmod 755 "$folder"
mounts=()
cleanup() {
  for mount in "${mounts[@]}"; do
    umount "$mount" 2>/dev/null
  done
  rm -rf "$folder"
}
trap cleanup EXIT
failed=0
passed=0
skipped=0
fail() {
  echo "FAIL: $*" >&2
  failed=$((failed + 1))
}

ledger=$'平台类型,短信类型,销售类型,客户类型,单价,数量\n正规,商超,S1,新客户,10,100\n'
result=$'平台类型,短信类型,销售类型,客户类型,单价,数量,个提,提示,明细\n正规,商超,S1,新客户,10,100,299.16,,正规·商超·S1-S3·新客户：(10 - 0.028) × 100 × 0.3 = 299.16\n'
printf '%s' "$ledger" >"$folder/in.csv"
{
  printf '平台类型,短信类型,销售类型,客户类型,单价,数量\r\n'
  head -n 100000 < <(yes '正规,商超,S1,新客户,10,100')
} >"$folder/big.csv"

# run EXPECTED-STATUS NAME COMMAND...: runs the command with standard error to errors.txt.
run() {
  local expected=$1 name=$2
  shift 2
  status=0
  "$@" 2>"$folder/errors.txt" || status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "$name: exit status $status, expected $expected: $(cat "$folder/errors.txt")"
    return 1
  fi
}

# Standard output appended to the input (`-o - >> in.csv`) is refused: the input would grow
# for as long as it is read.
if run 2 ">> input" "$program" "$folder/in.csv" -o - ; then :; fi >>"$folder/in.csv"
if [ "$(cat "$folder/in.csv")" != "${ledger%$'\n'}" ]; then
  fail ">> input: the input changed to $(wc -c <"$folder/in.csv") bytes"
elif ! grep -q '标准输出就是输入文件本身' "$folder/errors.txt"; then
  fail ">> input: $(cat "$folder/errors.txt")"
else
  passed=$((passed + 1))
fi

# Standard output named by a path is standard output as the shell opened it: appended to, and
# the link that named it stays. (Never the system's own /dev/stdout here: a faulty program run
# as root would replace it. /dev/fd/1 lies in /proc, where no rename can land.)
ln -s /proc/self/fd/1 "$folder/stdout-link"
for output in /dev/fd/1 "$folder/stdout-link"; do
  echo earlier >"$folder/out.csv"
  if run 0 "$output" "$program" "$folder/in.csv" -o "$output" >>"$folder/out.csv"; then
    if [ "$(cat "$folder/out.csv")" != "earlier"$'\n'"${result%$'\n'}" ]; then
      fail "$output >>: out.csv holds $(cat "$folder/out.csv")"
    elif [ ! -L "$folder/stdout-link" ]; then
      fail "$output: the link was replaced"
    else
      passed=$((passed + 1))
    fi
  fi
done

# The folder's flush after the rename fails: the output is in place, a warning says so, and
# the exit status is the run's own.
rm -f "$folder/out.csv"
if run 0 "folder fsync" env LD_PRELOAD="$fail_folder_sync" "$program" "$folder/in.csv" \
  -o "$folder/out.csv"; then
  if [ "$(cat "$folder/out.csv")" != "${result%$'\n'}" ]; then
    fail "folder fsync: out.csv holds $(cat "$folder/out.csv")"
  elif ! grep -q "^警告：“$folder/out.csv”已写出.*Input/output error" "$folder/errors.txt"; then
    fail "folder fsync: no warning: $(cat "$folder/errors.txt")"
  else
    passed=$((passed + 1))
  fi
fi

# expect_refusal NAME OUTPUT REASON COMMAND-PREFIX...: a run of the big ledger to OUTPUT fails
# with REASON, naming OUTPUT as given, and leaves its folder as it was.
expect_refusal() {
  local name=$1 output=$2 reason=$3
  shift 3
  local before
  before=$(ls -A "$(dirname "$output")")
  if run 2 "$name" "$@" "$program" "$folder/big.csv" -o "$output"; then
    if ! grep -qF "没有写出任何文件：无法写出“$output”：$reason" "$folder/errors.txt"; then
      fail "$name: $(cat "$folder/errors.txt")"
    elif [ "$(ls -A "$(dirname "$output")")" != "$before" ]; then
      fail "$name: left $(ls -A "$(dirname "$output")")"
    else
      passed=$((passed + 1))
    fi
  fi
}

# A full disk and a read-only one: small tmpfs mounts, where mounting is allowed.
mkdir "$folder/small" "$folder/readonly"
if mount -t tmpfs -o size=256k tmpfs "$folder/small" 2>/dev/null; then
  mounts+=("$folder/small")
  echo earlier >"$folder/small/out.csv"
  expect_refusal "full disk" "$folder/small/out.csv" "磁盘空间不足（No space left on device）"
  [ "$(cat "$folder/small/out.csv")" = earlier ] || fail "full disk: the earlier output changed"
  mount -t tmpfs -o size=256k tmpfs "$folder/readonly"
  mounts+=("$folder/readonly")
  echo earlier >"$folder/readonly/out.csv"
  mount -o remount,ro "$folder/readonly"
  expect_refusal "read-only disk" "$folder/readonly/out.csv" "磁盘是只读的（Read-only file system）"
else
  echo "SKIP: full and read-only disks: cannot mount a tmpfs here" >&2
  skipped=$((skipped + 2))
fi

# A folder the user may not write in (as root: as another user).
mkdir "$folder/closed"
chmod 755 "$folder/closed"
if [ "$(id -u)" -ne 0 ]; then
  chmod 555 "$folder/closed"
  expect_refusal "no permission" "$folder/closed/out.csv" "没有权限（Permission denied）"
elif command -v setpriv >/dev/null; then
  expect_refusal "no permission" "$folder/closed/out.csv" "没有权限（Permission denied）" \
    setpriv --reuid=65534 --regid=65534 --clear-groups
else
  echo "SKIP: no permission: no setpriv to run as another user" >&2
  skipped=$((skipped + 1))
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
