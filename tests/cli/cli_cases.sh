#!/usr/bin/env bash
# End-to-end cases of the palvex tool: cli_cases.sh PALVEX CASE
# Each case runs the tool as a user would and checks its output and exit code. Network
# cases start their own simulated printer on loopback (palvex sim --listen 127.0.0.1:0)
# and stop it when they end; every command runs under a time limit.
set -uo pipefail

palvex=$1
case_name=$2
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  for f in out err server.out server.err; do
    [ -s "$work/$f" ] && { echo "--- $f" >&2; head -c 2000 "$work/$f" >&2; echo >&2; }
  done
  exit 1
}

# run LIMIT_S EXPECTED_EXIT ARGS...: the tool with ARGS; stdout in $work/out, stderr in
# $work/err.
run() {
  local limit=$1 expected=$2
  shift 2
  timeout "$limit" "$palvex" "$@" >"$work/out" 2>"$work/err"
  local code=$?
  [ "$code" -eq "$expected" ] || fail "palvex $* exited $code, expected $expected"
}

expect_out() { grep -q -- "$1" "$work/out" || fail "stdout lacks: $1"; }
expect_err() { grep -q -- "$1" "$work/err" || fail "stderr lacks: $1"; }
expect_no_out() { [ ! -s "$work/out" ] || fail "stdout not empty"; }

# serve [SIM OPTIONS...]: starts the simulated printer on a free loopback port and sets
# $port to tcp://127.0.0.1:N once it listens.
serve() {
  "$palvex" sim --listen 127.0.0.1:0 "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  local listening=""
  for _ in $(seq 1 100); do
    listening=$(grep -o '127\.0\.0\.1:[0-9]\+' "$work/server.out" | head -1)
    [ -n "$listening" ] && break
    kill -0 "$server_pid" 2>/dev/null || fail "the simulated printer ended before it listened"
    sleep 0.05
  done
  [ -n "$listening" ] || fail "the simulated printer did not say where it listens"
  port="tcp://$listening"
}

case "$case_name" in
  info)
    run 10 0 info
    expect_out '"FormatName": "QK-Form"'
    expect_out '^{$'
    run 10 0 info --compact --extended
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "compact JSON is not one line"
    expect_out '"Setting":{'
    ;;
  get)
    run 10 0 get Setting/Density FormatName Setting
    [ "$(cat "$work/out")" = $'2\nQK-Form\n{"Buzzer":"Off","Density":"2","PaperWidth":"80"}' ] ||
      fail "values not in the order asked: $(cat "$work/out")"
    run 10 1 get FormatName No/Such/Key
    expect_err 'error -9995: not found'
    expect_err 'No/Such/Key'
    expect_no_out
    ;;
  command)
    run 10 0 command mode-in
    [ "$(cat "$work/out")" = "10 14 06 01 03 01 03 14 01 06 02 08" ] || fail "mode-in: $(cat "$work/out")"
    run 10 0 command mode-out --raw
    [ "$(od -An -tx1 "$work/out" | tr -d ' \n')" = "101406010101031401060208" ] || fail "mode-out raw"
    printf '\xcc' >"$work/block.bin"
    run 10 0 command block A B "$work/block.bin"
    [ "$(cat "$work/out")" = "1D 38 49 0C 00 00 00 33 00 00 41 00 42 00 01 00 00 00 CC" ] ||
      fail "block: $(cat "$work/out")"
    printf '\xaa' >"$work/doc.bin"
    run 10 0 command devinfo "$work/doc.bin"
    [ "$(cat "$work/out")" = "1D 38 49 03 00 00 00 32 00 AA" ] || fail "devinfo: $(cat "$work/out")"
    ;;
  usage)
    run 10 2
    run 10 2 set Setting/Density
    expect_err 'KEY=VALUE'
    run 10 2 block
    run 10 2 --bogus info
    run 10 2 --port nowhere:at-all info
    expect_err 'error -5000'
    : >"$work/empty.bin"
    run 10 2 block put A B "$work/empty.bin"
    run 10 4 block put A B "$work/missing.bin"
    run 10 0 --help
    expect_out 'Exit codes'
    run 10 0 block put --help
    expect_out 'NAME1'
    run 10 0 --version
    expect_out '^palvex [0-9]'
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
