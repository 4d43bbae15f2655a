#!/usr/bin/env bash
# End-to-end cases of the palvex tool: cli_cases.sh PALVEX CASE
# Each case runs the tool as a user would and checks its output and exit code. Network
# cases start their own simulated printer on loopback (palvex sim --listen 127.0.0.1:0)
# and stop it when they end; every command runs under a time limit.
set -uo pipefail

palvex=$1
case_name=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/cases_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/tool_cases.sh"
tool=("$palvex")


# serve [SIM OPTIONS...]: starts the simulated printer on a free loopback port and sets
# $port to tcp://127.0.0.1:N once it listens.
serve() {
  "$palvex" sim --listen 127.0.0.1:0 "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  await_listening "$work/server.out" "$server_pid" "the simulated printer"
  port="tcp://$listening"
}

# stop_server: ends the simulated printer and waits for it.
stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null
  server_pid=""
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
    expect_err 'error -9995: not found: no such key (PALVEX_ERROR_NOT_FOUND)$'
    expect_err '^  while reading No/Such/Key (GetValue) on sim$'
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
    run 10 2 get ''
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
    run 10 0 ports
    ;;
  block-sizes)
    # Larger than a block can be (4 GiB + 1000 bytes, just under 4 GiB): refused by the
    # file's size before it is read and before any port is opened (nobody listens there).
    printf 'tcp://127.0.0.1:1\n' >"$work/inventory.txt"
    for size in 4294968296 4294967290; do
      truncate -s "$size" "$work/big.bin"
      run 5 2 --port tcp://127.0.0.1:1 block put Logo Header "$work/big.bin"
      expect_err "big.bin has $size bytes; a block named Logo/Header holds at most 4294967276$"
      run 5 2 command block Logo Header "$work/big.bin"
      expect_err "holds at most 4294967276$"
      run 5 2 fleet --inventory "$work/inventory.txt" block put Logo Header "$work/big.bin"
      expect_err "holds at most 4294967276$"
    done
    ;;
  tcp-output)
    # Output on a full disk, and -o files: checked before the printer is asked (it is
    # silent on the read, so asking it would take 10 s), written whole or not at all.
    serve --silent block-get
    for command in info "get FormatName" "block list" "command mode-in"; do
      # shellcheck disable=SC2086
      timeout 20 "$palvex" --port "$port" $command >/dev/full 2>"$work/err"
      code=$?
      [ "$code" -eq 4 ] || fail "$command > /dev/full: exit $code, expected 4"
      expect_err '^error: cannot write to standard output: No space left on device$'
    done
    run 20 4 --port "$port" --trace /dev/full info
    expect_err '^error: cannot write the trace file /dev/full: No space left on device$'
    run 3 4 --port "$port" block get A B -o "$work/no/such/folder/x"
    expect_err "cannot write $work/no/such/folder/x: No such file or directory"
    run 3 4 --port "$port" block get A B -o "$work"
    expect_err 'Is a directory'
    ;;
  tcp-output-kept)
    # A write that fails part-way (the file size limit) leaves the old file as it was.
    serve
    head -c 300000 /dev/urandom >"$work/block.bin"
    run 30 0 --port "$port" block put A B "$work/block.bin"
    mkdir "$work/got"
    printf 'old content' >"$work/got/x"
    (trap '' XFSZ; ulimit -f 100; exec timeout 30 "$palvex" --port "$port" block get A B \
      -o "$work/got/x" >"$work/out" 2>"$work/err")
    code=$?
    [ "$code" -eq 4 ] || fail "block get past the size limit: exit $code, expected 4"
    expect_err "cannot write $work/got/x: File too large"
    [ "$(cat "$work/got/x")" = "old content" ] || fail "the old file was changed"
    [ "$(ls -A "$work/got")" = "x" ] || fail "a part file was left: $(ls -A "$work/got")"
    run 30 0 --port "$port" block get A B -o "$work/got/x"
    cmp -s "$work/block.bin" "$work/got/x" || fail "the block read differs"
    timeout 30 "$palvex" --port "$port" block get A B >/dev/full 2>"$work/err"
    code=$?
    [ "$code" -eq 4 ] || fail "block get > /dev/full: exit $code, expected 4"
    expect_err '^error: cannot write to standard output: No space left on device$'
    ;;
  tcp-values)
    serve
    run 20 0 --port "$port" info
    expect_out '"Model": "SIM-80"'
    run 20 0 --port "$port" --trace "$work/trace.txt" get Setting/Density
    [ "$(cat "$work/out")" = "2" ] || fail "density before: $(cat "$work/out")"
    grep -q 'BeginTransfer' "$work/trace.txt" || fail "trace lacks the calls"
    run 30 0 --port "$port" set Setting/Density=5 Setting/Buzzer=On
    expect_out 'accepted 2 changes'
    # The printer keeps its changes from one connection to the next.
    run 20 0 --port "$port" get Setting/Density Setting/Buzzer
    [ "$(cat "$work/out")" = $'5\nOn' ] || fail "values after set: $(cat "$work/out")"
    ;;
  tcp-blocks)
    serve
    head -c 1048576 /dev/urandom >"$work/block.bin"
    run 60 0 --port "$port" block put Logo Header "$work/block.bin"
    run 30 0 --port "$port" block list --compact
    expect_out '"Name1":"Logo","Name2":"Header","Size":1048576'
    run 60 0 --port "$port" block get Logo Header -o "$work/hex.bin"
    cmp -s "$work/block.bin" "$work/hex.bin" || fail "block read in hex form differs"
    run 60 0 --port "$port" block get Logo Header --raw -o "$work/raw.bin"
    cmp -s "$work/block.bin" "$work/raw.bin" || fail "block read in raw form differs"
    # The delete runs inside the setting mode: entry before it, exit after it.
    run 30 0 --port "$port" --trace "$work/trace.txt" block delete Logo Header
    [ "$(grep -o '10 14 06 01 0[13] 01 03 14 01 06 02 08\|1D 28 49 [0-9A-F][0-9A-F] 00 35' "$work/trace.txt" | cut -c1-14 | tr '\n' ,)" = \
      "10 14 06 01 03,1D 28 49 0E 00,10 14 06 01 01," ] || fail "delete not inside the setting mode"
    run 30 1 --port "$port" --no-mode-switch --trace "$work/trace.txt" block delete Logo Header
    grep -q '10 14 06 01 03' "$work/trace.txt" && fail "--no-mode-switch entered the setting mode"
    run 30 0 --port "$port" block list --compact
    grep -q 'Logo' "$work/out" && fail "deleted block still listed"
    run 30 1 --port "$port" block get Logo Header -o "$work/gone.bin"
    expect_err 'error -6000'
    ;;
  tcp-pieces)
    case_pieces
    ;;
  tcp-refused)
    case_refused_write
    ;;
  tcp-refuse)
    # Only the command named is refused: the write of the changes, not the block store.
    serve --refuse write
    run 30 1 --port "$port" set Setting/Density=5
    expect_err '^error -5003: the printer refused the write (PALVEX_ERROR_WRITE_REFUSED)$'
    expect_err "^  while writing the changes to the printer (SetDeviceInfo) on $port\$"
    printf 'x' >"$work/one.bin"
    run 30 0 --port "$port" block put A B "$work/one.bin"
    run 10 2 sim --listen 127.0.0.1:0 --refuse nothing
    expect_err 'no command called nothing'
    ;;
  tcp-mode-out-refused)
    # The work is done, then the printer refuses to leave its setting mode: the work is
    # reported as done, with a warning, the fix and exit 5.
    serve --refuse mode-out
    run 30 5 --port "$port" set Setting/Density=5
    expect_out '^printer accepted 1 change$'
    expect_err '^warning: the printer may still be in its setting mode: error -6001: '
    expect_err "^  leave it with: palvex --port $port mode out\$"
    grep -q '^error' "$work/err" && fail "an accepted write reported as an error"
    run 30 5 --port "$port" get Setting/Density
    [ "$(cat "$work/out")" = 5 ] || fail "value: $(cat "$work/out")"
    expect_err 'PALVEX_ERROR_MODE_REFUSED'
    run 30 5 --port "$port" info --compact
    expect_out '"Density":"5"'
    expect_err "^  leave it with: palvex --port $port mode out\$"
    printf 'receipt header\x00\xff' >"$work/small.bin"
    run 30 5 --port "$port" block put A B "$work/small.bin"
    run 30 5 --port "$port" block get A B -o "$work/back.bin"
    cmp -s "$work/small.bin" "$work/back.bin" || fail "the block read whole was not written"
    expect_err 'leave it with: palvex'
    ;;
  tcp-stop-signals)
    # Ctrl-C while a slow printer answers: the running call ends, no later call starts
    # but the mode-out, exit 130; a second signal ends at once and names the fix.
    serve --delay 1500
    # start_bg ARGS...: the tool in the background ($pid), killed if it outlives 30 s.
    start_bg() {
      "$palvex" "$@" >"$work/out" 2>"$work/err" &
      pid=$!
      (sleep 30; kill -KILL "$pid") >/dev/null 2>&1 &
      watchdog=$!
    }
    start_bg --port "$port" --trace "$work/trace.txt" set Setting/Density=6
    sleep 0.5
    kill -INT "$pid"
    wait "$pid"; code=$?
    kill "$watchdog" 2>/dev/null
    [ "$code" -eq 130 ] || fail "Ctrl-C: exited $code, expected 130"
    expect_err '^stopping: the running printer call ends first, then the printer leaves its'
    expect_err '^stopped by Ctrl-C (SIGINT): ModeIn was not started'
    expect_err 'the printer is out of its setting mode'
    expect_no_out
    grep -q '10 14 06 01 01 01 03 14 01 06 02 08' "$work/trace.txt" ||
      fail "no mode-out in the trace"
    grep -qi '1d 38 49' "$work/trace.txt" && fail "the write was sent after the stop"
    run 30 0 --port "$port" get Setting/Density
    [ "$(cat "$work/out")" = 2 ] || fail "value changed: $(cat "$work/out")"
    # `mode in` stopped: it does not leave the mode it was asked to enter, and says where
    # the printer is.
    start_bg --port "$port" --trace "$work/trace-in.txt" mode in
    sleep 0.5
    kill -INT "$pid"
    wait "$pid"; code=$?
    kill "$watchdog" 2>/dev/null
    [ "$code" -eq 130 ] || fail "mode in stopped: exited $code, expected 130"
    expect_err '^stopping: the running printer call ends first (a second Ctrl-C ends at once)$'
    expect_err '^  the printer is in its setting mode$'
    expect_err "^  leave it with: palvex --port $port mode out\$"
    grep -q 'leaves its setting mode\|out of its setting mode' "$work/err" &&
      fail "mode in stopped said the printer leaves its setting mode"
    grep -q '10 14 06 01 01 01 03 14 01 06 02 08' "$work/trace-in.txt" &&
      fail "mode in stopped sent a mode-out"
    run 30 0 --port "$port" mode out
    # SIGTERM during info: the read ends, the printer leaves its setting mode, exit 143.
    start_bg --port "$port" --trace "$work/trace-info.txt" info
    sleep 0.5
    kill -TERM "$pid"
    wait "$pid"; code=$?
    kill "$watchdog" 2>/dev/null
    [ "$code" -eq 143 ] || fail "SIGTERM during info: exited $code, expected 143"
    expect_err '^stopping: the running printer call ends first, then the printer leaves its'
    expect_err '^  the printer is out of its setting mode$'
    grep -q '10 14 06 01 01 01 03 14 01 06 02 08' "$work/trace-info.txt" ||
      fail "no mode-out in the trace of info"
    # Ctrl-C while entering the setting mode for a block store: the block is not sent.
    printf 'logo' >"$work/logo.bin"
    start_bg --port "$port" --trace "$work/trace-put.txt" block put A B "$work/logo.bin"
    sleep 0.5
    kill -INT "$pid"
    wait "$pid"; code=$?
    kill "$watchdog" 2>/dev/null
    [ "$code" -eq 130 ] || fail "Ctrl-C during block put: exited $code, expected 130"
    expect_err '^stopped by Ctrl-C (SIGINT): SetBlockData was not started'
    expect_err '^  the printer is out of its setting mode$'
    grep -qi '1d 38 49' "$work/trace-put.txt" && fail "the block was sent after the stop"
    start_bg --port "$port" block delete A B
    sleep 0.5
    kill -TERM "$pid"
    sleep 0.2
    kill -TERM "$pid"
    wait "$pid"; code=$?
    kill "$watchdog" 2>/dev/null
    [ "$code" -eq 143 ] || fail "a second SIGTERM: exited $code, expected 143"
    expect_err '^stopped at once: the printer may still be in its setting mode$'
    expect_err "^  leave it with: palvex --port $port mode out\$"
    ;;
  serve-stop-signals)
    # palvex serve stopped while the page reads a slow printer: the first Ctrl-C lets the
    # operation end; a second one ends at once, 130, and names the fix.
    serve --delay 1500
    "$palvex" --port "$port" serve --listen 127.0.0.1:0 --no-token >"$work/out" 2>"$work/err" &
    pid=$!
    (sleep 30; kill -KILL "$pid") >/dev/null 2>&1 &
    watchdog=$!
    for _ in $(seq 1 100); do grep -q 'open http' "$work/out" && break; sleep 0.05; done
    page=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/out" | head -1)
    [ -n "$page" ] || fail "palvex serve did not say where it listens"
    csrf=$(curl -s -m 5 -c "$work/cookies" "$page/api/session" |
      grep -o '"csrfToken":"[^"]*"' | cut -d'"' -f4)
    [ -n "$csrf" ] || fail "no session from $page/api/session"
    curl -s -m 20 -b "$work/cookies" -H "X-Palvex-Csrf: $csrf" "$page/api/device" \
      >/dev/null 2>&1 &
    curl_pid=$!
    sleep 0.5
    kill -INT "$pid"
    for _ in $(seq 1 100); do grep -q 'stopping' "$work/err" && break; sleep 0.05; done
    expect_err 'a second Ctrl-C ends at once'
    kill -INT "$pid"
    start=$(date +%s%N)
    wait "$pid"; code=$?
    elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    kill "$watchdog" "$curl_pid" 2>/dev/null
    wait "$curl_pid" 2>/dev/null
    [ "$code" -eq 130 ] || fail "a second Ctrl-C: exited $code, expected 130"
    [ "$elapsed_ms" -le 1000 ] || fail "a second Ctrl-C took $elapsed_ms ms to end serve"
    expect_err '^palvex serve: ended at once: a printer at work may still be in its setting mode$'
    expect_err "^  leave it with: palvex --port $port mode out\$"
    ;;
  tcp-silent)
    # The printer never answers the delete: given up after its 10 s, the wait shown on
    # the terminal meanwhile.
    serve --silent block-delete
    start=$(date +%s)
    timeout 40 script -qefc "'$palvex' --port '$port' block delete A B" /dev/null >"$work/err" 2>&1
    code=$?
    elapsed=$(( $(date +%s) - start ))
    [ "$code" -eq 1 ] || fail "silent printer: exit $code, expected 1"
    expect_err 'error -64: the printer did not answer in time'
    expect_err 'DeleteBlockData: waiting for the printer, [0-9]* s'
    [ "$elapsed" -ge 10 ] && [ "$elapsed" -le 25 ] || fail "gave up after $elapsed s"
    ;;
  tcp-block-large)
    # A block far larger than a small first buffer could learn the size of (its answer
    # would pass the byte bound of 4 buffers and 1 MiB) is read whole.
    serve
    head -c 6291456 /dev/urandom >"$work/block.bin"
    run 60 0 --port "$port" block put A B "$work/block.bin"
    run 60 0 --port "$port" block get A B --raw -o "$work/back.bin"
    cmp -s "$work/block.bin" "$work/back.bin" || fail "the 6 MiB block read differs"
    ;;
  tcp-setup)
    # A printer of the user's own: its document and its first blocks from files.
    printf '{"FormatName":"QK-Form","Rev":"1","Printer":{"Model":"MY-58"}}' >"$work/doc.json"
    mkdir -p "$work/blocks/Logo"
    printf 'logo bytes' >"$work/blocks/Logo/Header"
    serve --doc "$work/doc.json" --blocks "$work/blocks"
    run 20 0 --port "$port" get Printer/Model
    [ "$(cat "$work/out")" = "MY-58" ] || fail "model: $(cat "$work/out")"
    run 20 0 --port "$port" block get Logo Header
    [ "$(cat "$work/out")" = "logo bytes" ] || fail "block: $(cat "$work/out")"
    printf '[1,2]' >"$work/array.json"
    run 10 2 sim --listen 127.0.0.1:0 --doc "$work/array.json"
    expect_err 'no JSON object'
    run 10 2 sim --listen 127.0.0.1
    run 10 2 sim --listen 127.0.0.1:0 --silent nothing
    ;;
  tcp-not-utf8)
    # A printer whose strings hold bytes that are not UTF-8: the JSON output is valid UTF-8
    # with U+FFFD in their place; a value printed plain keeps its bytes.
    printf '{"FormatName":"a\xff\xed\xa0\x80z","Rev":"\xe2\x82","Printer":"p"}' >"$work/doc.json"
    mkdir -p "$work/blocks/N$(printf '\xc0\xaf')"
    printf 'x' >"$work/blocks/N$(printf '\xc0\xaf')/B"
    serve --doc "$work/doc.json" --blocks "$work/blocks"
    r=$(printf '\xef\xbf\xbd')
    for compact in "" --compact; do
      run 20 0 --port "$port" info $compact
      iconv -f UTF-8 -t UTF-8 "$work/out" >/dev/null 2>&1 || fail "info $compact: not UTF-8"
      grep -qF "a$r$r$r${r}z\"" "$work/out" || fail "info $compact: bytes not replaced"
      grep -qF "\"$r\"" "$work/out" || fail "info $compact: the cut-short value"
    done
    run 20 0 --port "$port" block list
    iconv -f UTF-8 -t UTF-8 "$work/out" >/dev/null 2>&1 || fail "block list: not UTF-8"
    grep -qF "\"N$r$r\"" "$work/out" || fail "block list: name not replaced"
    run 20 0 --port "$port" get FormatName
    [ "$(od -An -tx1 "$work/out" | tr -d ' \n')" = "61ffeda0807a0a" ] || fail "get: bytes changed"
    ;;
  tcp-nobody)
    case_nobody 3
    ;;
  serve-token)
    # The page's server: the access token by default on loopback too, shown in the address's
    # fragment; --no-token on loopback only; a token file others may read, or a token of
    # too little variety, refused.
    "$palvex" serve --listen 127.0.0.1:0 >"$work/server.out" 2>"$work/server.err" &
    server_pid=$!
    for _ in $(seq 1 100); do
      grep -q 'open http' "$work/server.out" && break
      sleep 0.05
    done
    grep -q 'open http://127\.0\.0\.1:[0-9]*/#token=[0-9a-f]\{64\} in a browser' \
      "$work/server.out" || fail "no address with its token"
    kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""
    run 10 2 serve --listen 0.0.0.0:0 --no-token
    expect_err 'loopback only'
    printf '0123456789abcdef\n' >"$work/token"
    chmod 644 "$work/token"
    run 10 4 serve --listen 127.0.0.1:0 --token-file "$work/token"
    expect_err 'chmod 600'
    run 10 2 serve --no-token --token-file "$work/token"
    printf '\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n' >"$work/token"
    chmod 600 "$work/token"
    run 10 4 serve --listen 127.0.0.1:0 --token-file "$work/token"
    expect_err '16 to 256 characters'
    PALVEX_SERVE_TOKEN=aaaaaaaaaaaaaaaaaaaaaaaa run 10 2 serve --listen 127.0.0.1:0
    expect_err 'too little variety'
    PALVEX_SERVE_TOKEN=0123456789abcdef run 10 2 serve --no-token
    ;;
  serve-open)
    # --open hands the browser a private file that forwards to the address with its token,
    # and removes it when the server ends. The opener here only notes what it was given.
    mkdir "$work/bin"
    printf '#!/bin/sh\necho "$1" >"%s/url"\ncp "${1#file://}" "%s/opened"\n' "$work" "$work" \
      >"$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
    PATH="$work/bin:$PATH" "$palvex" serve --listen 127.0.0.1:0 --open \
      >"$work/server.out" 2>"$work/server.err" &
    server_pid=$!
    for _ in $(seq 1 100); do
      [ -s "$work/opened" ] && break
      sleep 0.05
    done
    grep -q 'url=http://127\.0\.0\.1:[0-9]*/#token=[0-9a-f]\{64\}"' "$work/opened" ||
      fail "the opened file does not forward to the page with its token"
    file=$(sed 's|^file://||' "$work/url")
    [ "$(stat -c %a "$file")" = 600 ] || fail "the opened file may be read by others"
    kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""
    [ ! -e "$file" ] || fail "the opened file was left behind"
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
