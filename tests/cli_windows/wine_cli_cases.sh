#!/usr/bin/env bash
# palvex.exe under Wine, end to end, as a user runs it: each case against a simulated
# printer on loopback TCP that the Linux tool serves (SERVER linux) or palvex.exe itself
# (SERVER windows), with the same checks as the Linux tool's cases. WINE is the loader of
# the exe's architecture: it runs the program in its own process (`wine` would start a
# 64-bit one through start.exe, and a Ctrl-C sent to it would not reach the program).
#   wine_cli_cases.sh WINE PALVEX_EXE SERVER LINUX_PALVEX CASE
set -uo pipefail
wine=$1
exe=$2
server_kind=$3
linux_palvex=$4
case_name=$5
palvex="$wine $exe"
source "$(dirname "${BASH_SOURCE[0]}")/../support/cases_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/tool_cases.sh"
tool=("$wine" "$exe")


# run LIMIT_S EXPECTED_EXIT ARGS...: palvex.exe with ARGS; stdout in $work/out, stderr in
# $work/err.
run() {
  local limit=$1 expected=$2
  shift 2
  timeout "$limit" "$wine" "$exe" "$@" >"$work/out" 2>"$work/err"
  local code=$?
  [ "$code" -eq "$expected" ] || fail "palvex.exe $* exited $code, expected $expected"
}

# serve [SIM OPTIONS...]: the simulated printer on a free loopback port, by the Linux tool
# or by palvex.exe; sets $port to tcp://127.0.0.1:N once it listens.
serve() {
  if [ "$server_kind" = linux ]; then
    "$linux_palvex" sim --listen 127.0.0.1:0 "$@" >"$work/server.out" 2>"$work/server.err" &
  else
    "$wine" "$exe" sim --listen 127.0.0.1:0 "$@" >"$work/server.out" 2>"$work/server.err" &
  fi
  server_pid=$!
  await_listening "$work/server.out" "$server_pid" "the simulated printer"
  port="tcp://$listening"
}

# stop_server: ends the simulated printer as Ctrl-C does (Wine gives palvex.exe a console
# Ctrl-C event for SIGINT); it must end by itself with exit 0.
stop_server() {
  kill -INT "$server_pid"
  wait "$server_pid"
  local code=$?
  server_pid=""
  [ "$code" -eq 0 ] || fail "the simulated printer ended with $code after Ctrl-C, expected 0"
}

case "$case_name" in
  info)
    serve
    run 30 0 --port "$port" info
    expect_out '"Model": "SIM-80"'
    expect_out '^{$'
    grep -q $'\r' "$work/out" && fail "the output has carriage returns"
    run 30 0 --port "$port" info --compact --extended
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "compact JSON is not one line"
    stop_server
    ;;
  get-set)
    serve
    run 30 0 --port "$port" --trace "$work/trace.txt" get Setting/Density
    [ "$(cat "$work/out")" = "2" ] || fail "density before: $(cat "$work/out")"
    grep -q 'BeginTransfer' "$work/trace.txt" || fail "trace lacks the calls"
    run 30 0 --port "$port" set Setting/Density=5 Setting/Buzzer=On
    expect_out 'accepted 2 changes'
    # The printer keeps its changes from one connection to the next.
    run 30 0 --port "$port" get Setting/Density Setting/Buzzer
    [ "$(cat "$work/out")" = $'5\nOn' ] || fail "values after set: $(cat "$work/out")"
    run 30 1 --port "$port" get No/Such/Key
    expect_err 'error -9995: not found: no such key (PALVEX_ERROR_NOT_FOUND)$'
    expect_no_out
    ;;
  blocks-1mib)
    serve
    head -c 1048576 /dev/urandom >"$work/block.bin"
    run 90 0 --port "$port" block put Logo Header "$work/block.bin"
    run 30 0 --port "$port" block list --compact
    expect_out '"Name1":"Logo","Name2":"Header","Size":1048576'
    run 90 0 --port "$port" block get Logo Header -o "$work/hex.bin"
    cmp -s "$work/block.bin" "$work/hex.bin" || fail "block read in hex form differs"
    run 90 0 --port "$port" block get Logo Header --raw -o "$work/raw.bin"
    cmp -s "$work/block.bin" "$work/raw.bin" || fail "block read in raw form differs"
    # To standard output, byte for byte (no CR added before LF).
    run 90 0 --port "$port" block get Logo Header --raw
    cmp -s "$work/block.bin" "$work/out" || fail "block read to standard output differs"
    [ "$(ls -A "$work" | grep -c part)" -eq 0 ] || fail "a part file was left"
    run 30 0 --port "$port" block delete Logo Header
    run 30 1 --port "$port" block get Logo Header -o "$work/gone.bin"
    expect_err 'error -6000'
    ;;
  pieces)
    case_pieces
    ;;
  refused-write)
    case_refused_write
    ;;
  silent)
    # The printer never answers the delete: given up after its 10 s.
    serve --silent block-delete
    start=$(date +%s)
    run 60 1 --port "$port" block delete A B
    elapsed=$(( $(date +%s) - start ))
    expect_err 'error -64: the printer did not answer in time'
    [ "$elapsed" -ge 10 ] && [ "$elapsed" -le 30 ] || fail "gave up after $elapsed s"
    ;;
  nobody)
    case_nobody
    ;;
  stop)
    # Ctrl-C while a slow printer answers: the running call ends, the printer leaves its
    # setting mode, exit 130; a second one ends at once and names the fix.
    serve --delay 1500
    start_bg() {
      "$wine" "$exe" "$@" >"$work/out" 2>"$work/err" &
      pid=$!
      (sleep 60; kill -KILL "$pid") >/dev/null 2>&1 &
      watchdog=$!
    }
    # Once the trace shows the first write, the tool is at work on the printer.
    at_work() {
      for _ in $(seq 1 200); do
        grep -q 'Write' "$1" 2>/dev/null && return
        sleep 0.05
      done
      fail "the tool did not start on the printer"
    }
    start_bg --port "$port" --trace "$work/trace.txt" set Setting/Density=6
    at_work "$work/trace.txt"
    sleep 0.3
    kill -INT "$pid"
    wait "$pid"; code=$?
    kill "$watchdog" 2>/dev/null
    [ "$code" -eq 130 ] || fail "Ctrl-C: exited $code, expected 130"
    expect_err '^stopping: the running printer call ends first, then the printer leaves its'
    expect_err 'the printer is out of its setting mode'
    grep -q '10 14 06 01 01 01 03 14 01 06 02 08' "$work/trace.txt" ||
      fail "no mode-out in the trace"
    grep -qi '1d 38 49' "$work/trace.txt" && fail "the write was sent after the stop"
    start_bg --port "$port" --trace "$work/trace-2.txt" block delete A B
    at_work "$work/trace-2.txt"
    sleep 0.3
    kill -INT "$pid"
    sleep 0.3
    kill -INT "$pid"
    wait "$pid"; code=$?
    kill "$watchdog" 2>/dev/null
    [ "$code" -eq 130 ] || fail "a second Ctrl-C: exited $code, expected 130"
    expect_err '^stopped at once: the printer may still be in its setting mode$'
    expect_err "^  leave it with: palvex --port $port mode out\$"
    ;;
  settings)
    # backup, diff and restore of one printer; a second printer found by discover and
    # both worked on by fleet.
    serve --printers 2
    second=$(grep -o '127\.0\.0\.1:[0-9]\+' "$work/server.out" | sed -n 2p)
    run 30 0 --port "$port" backup -o "$work/backup.json"
    expect_out '0 blocks into'
    run 30 0 --port "$port" set Setting/Density=7
    run 30 1 diff "$work/backup.json" "$port"
    expect_out 'Setting/Density'
    run 30 0 --port "$port" restore "$work/backup.json"
    run 30 0 --port "$port" get Setting/Density
    [ "$(cat "$work/out")" = 2 ] || fail "density after restore: $(cat "$work/out")"
    run 30 0 --port "$port" status
    expect_out '^ready$'
    run 60 0 discover --scan 127.0.0.1 --tcp-port "${port##*:},${second#*:}" --identify \
      --no-progress -o "$work/inventory"
    [ "$(grep -c '^tcp://127.0.0.1:' "$work/inventory")" -eq 2 ] ||
      fail "inventory: $(cat "$work/inventory")"
    run 60 0 fleet --inventory "$work/inventory" --no-progress set Setting/Buzzer=On
    expect_err '2 printers: 2 succeeded, 0 failed, 0 not run'
    run 30 0 --port "tcp://$second" get Setting/Buzzer
    [ "$(cat "$work/out")" = On ] || fail "buzzer after fleet set: $(cat "$work/out")"
    ;;
  watch)
    serve --paper near-end --paper-change 2:out --paper-change 2:ok
    case_watch_changes "$port"
    ;;
  ports)
    # The COM ports Windows has (Wine gives the prefix at least COM1).
    run 30 0 ports
    expect_out '^serial:COM[0-9]'
    ;;
  com-names)
    # A COM port by its name alone is a port address (this one is absent: it cannot open),
    # and the help shows Windows names.
    run 30 3 --port com200 info
    expect_err 'COM200\|com200'
    run 30 3 --port '\\.\COM200' info
    run 30 0 --help
    expect_out 'COM3, \\\\\.\\COM10'
    grep -q '/dev/' "$work/out" && fail "the help names Linux devices"
    ;;
  serve-refusals)
    run 30 2 serve --listen 0.0.0.0:0 --no-token
    expect_err 'no-token is for loopback only'
    run 30 2 serve --listen printer.example:8080
    expect_err 'HOST must be an IPv4 address'
    # A token file others may read is refused before anything is served (Wine gives a
    # file's "other" mode bits to Everyone in its access list).
    echo 0123456789abcdefXYZ >"$work/token"
    chmod 644 "$work/token"
    run 30 4 --port sim serve --listen 127.0.0.1:0 --token-file "Z:$work/token"
    expect_err 'may be used by other users'
    # A private one serves: the API asks for the token, takes it, and Ctrl-C ends with 0.
    chmod 600 "$work/token"
    "$wine" "$exe" --port sim serve --listen 127.0.0.1:0 --token-file "Z:$work/token" \
      >"$work/serve.out" 2>"$work/serve.err" &
    server_pid=$!
    await_listening "$work/serve.out" "$server_pid" serve
    ask() {  # AUTHORIZATION: the status line of GET /api/session
      exec 3<>"/dev/tcp/${listening%:*}/${listening#*:}" || fail "no connection to serve"
      printf 'GET /api/session HTTP/1.1\r\nHost: %s\r\n%sConnection: close\r\n\r\n' \
        "$listening" "$1" >&3
      head -1 <&3 | tr -d '\r'
      exec 3<&-
    }
    [ "$(ask '')" = "HTTP/1.1 401 Unauthorized" ] || fail "a session without the token"
    [ "$(ask $'Authorization: Bearer 0123456789abcdefXYZ\r\n')" = "HTTP/1.1 200 OK" ] ||
      fail "no session with the token"
    kill -INT "$server_pid"
    wait "$server_pid"
    code=$?
    server_pid=""
    [ "$code" -eq 0 ] || fail "serve ended with $code after Ctrl-C, expected 0"
    grep -q 'palvex serve: stopping' "$work/serve.err" || fail "serve did not say it stops"
    ;;
  serve-absent)
    run 30 2 serve --listen 127.0.0.1:0
    expect_err '^error: serve is not in this build of palvex$'
    ;;
  *)
    fail "unknown case"
    ;;
esac
exit 0
