#!/usr/bin/env bash
# The ports of palvex_ports.dll under Wine, end to end: a Windows C host (wine_port_host.exe)
# opens its port by address and works on a simulated printer that the Linux tool serves on
# loopback TCP, or through a pseudo-terminal that the case's own Wine prefix sees as a COM
# port.
#   wine_cases.sh LINUX_PALVEX HOST_EXE CASE
set -uo pipefail
palvex=$1
host=$2
case_name=$3
here=$(dirname "$0")
source "$here/../support/cases_common.sh"

bridge_pid=""
own_prefix=""
finish() {
  [ -n "$bridge_pid" ] && kill "$bridge_pid" 2>/dev/null
  [ -n "$own_prefix" ] && WINEPREFIX=$own_prefix wineserver -k 2>/dev/null
  cleanup
}
trap finish EXIT

# start_printer ARGS...: the Linux simulated printer on a free loopback port; sets $listening.
start_printer() {
  "$palvex" sim --listen 127.0.0.1:0 "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  listening=""
  for _ in $(seq 100); do
    listening=$(grep -o '127\.0\.0\.1:[0-9]\+' "$work/server.out" | head -1)
    [ -n "$listening" ] && break
    sleep 0.05
  done
  [ -n "$listening" ] || fail "the simulated printer did not say where it listens"
}

# host LIMIT_S EXPECTED_EXIT ARGS...: the Windows host under Wine; output in $work/out, err.
host() {
  local limit=$1 expected=$2
  shift 2
  timeout "$limit" wine "$host" "$@" >"$work/out" 2>"$work/err"
  local code=$?
  [ "$code" -eq "$expected" ] || fail "wine_port_host $* exited $code, expected $expected"
}
expect_out() { grep -q -- "$1" "$work/out" || fail "stdout lacks: $1"; }

case "$case_name" in
  tcp-get)
    start_printer
    host 60 0 "tcp://$listening" get Printer/Model SIM-80
    expect_out "Printer/Model=SIM-80"
    ;;
  tcp-set)
    start_printer
    host 60 0 "tcp://$listening?retry=2" set Printer/Model WINE-80
    expect_out "Printer/Model=WINE-80"
    ;;
  tcp-block-1mib)
    start_printer
    host 120 0 "tcp://$listening" block logo wine $((1024 * 1024))
    expect_out "block logo/wine: 1048576 bytes"
    ;;
  tcp-pieces)
    start_printer --pieces 7 --piece-gap 3
    host 60 0 "tcp://$listening?gap=20" get Printer/Model SIM-80
    ;;
  tcp-refused-write)
    start_printer --refuse-writes
    host 60 4 "tcp://$listening" set Printer/Model WINE-80
    expect_err "SetDeviceInfo: error -5003"
    ;;
  tcp-silent)
    # Silent on a block read, whose answer the engine awaits 10 s.
    start_printer --silent block-get
    host 60 4 "tcp://$listening" block logo wine 64
    expect_err "GetBlockData: error -64"
    ;;
  tcp-nobody)
    start_printer
    kill "$server_pid" && wait "$server_pid" 2>/dev/null
    server_pid=""
    host 60 3 "tcp://$listening" get Printer/Model SIM-80
    expect_err "nothing listens on that port"
    ;;
  serial-pty)
    # The Linux printer behind a pseudo-terminal, which Wine opens as COM7 through the
    # dosdevices link of a prefix of this case's own.
    start_printer
    python3 "$here/pty_bridge.py" 127.0.0.1 "${listening#*:}" >"$work/bridge.out" 2>&1 &
    bridge_pid=$!
    line=""
    for _ in $(seq 100); do
      line=$(head -1 "$work/bridge.out")
      [ -n "$line" ] && break
      sleep 0.05
    done
    [ -n "$line" ] || fail "the bridge did not name its terminal"
    own_prefix="$work/prefix"
    export WINEPREFIX=$own_prefix
    wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
    ln -sf "$line" "$own_prefix/dosdevices/com7"
    host 60 0 "serial:COM7?baud=115200&parity=none&stop=1" get Printer/Model SIM-80
    expect_out "Printer/Model=SIM-80"
    # The same line by its name alone, at the default parameters, in any case.
    host 60 0 'com7' get Printer/Model SIM-80
    expect_out "Printer/Model=SIM-80"
    host 60 0 '\\.\COM7' get Printer/Model SIM-80
    expect_out "Printer/Model=SIM-80"
    ;;
  *)
    fail "unknown case"
    ;;
esac
exit 0
