# End-to-end cases that the Linux tool and palvex.exe under Wine both pass, written once.
# Sourced after cases_common.sh by a case script that defines `run`, `serve` (sets $port)
# and `stop_server`, and sets the array `tool` to the command that starts the tool (for the
# cases that run it in the background).

# Answers in 64-byte pieces 120 ms apart, device information in 100-byte blocks that each
# wait for the host's acknowledgement.
case_pieces() {
  serve --pieces 64 --piece-gap 120 --block-size 100
  run 60 0 --port "$port" get Printer/SerialNumber Interface/IPAddress
  [ "$(cat "$work/out")" = $'SIM00000001\n192.168.192.168' ] || fail "values: $(cat "$work/out")"
  # NUL, 0xFF, LF, CR and Ctrl-Z: bytes a text-mode stream would change.
  printf 'receipt header\x00\xff\n\r\x1a' >"$work/small.bin"
  run 60 0 --port "$port" block put A B "$work/small.bin"
  run 60 0 --port "$port" block get A B -o "$work/back.bin"
  cmp -s "$work/small.bin" "$work/back.bin" || fail "block read in pieces differs"
}

# A printer that refuses every write: each writing command fails with the printer's word.
case_refused_write() {
  serve --refuse-writes
  run 30 1 --port "$port" set Setting/Density=5
  expect_err '^error -5003: the printer refused the write (PALVEX_ERROR_WRITE_REFUSED)$'
  expect_err "^  while writing the changes to the printer (SetDeviceInfo) on $port\$"
  grep -q accepted "$work/out" && fail "a refused write reported as accepted"
  printf 'x' >"$work/one.bin"
  run 30 1 --port "$port" block put A B "$work/one.bin"
  expect_err 'error -5003'
  run 30 1 --port "$port" block delete A B
  expect_err 'error -5003'
}

# A port that was just served and is closed again: nobody listens there, which is said
# within MAX_S seconds where given (the loader's start-up under Wine varies too much to).
case_nobody() {  # [MAX_S]
  serve
  stop_server
  local start
  start=$(date +%s)
  run 30 3 --port "$port" info
  [ -z "${1:-}" ] || [ $(($(date +%s) - start)) -le "$1" ] ||
    fail "nobody listening took more than $1 s"
  expect_err '^error -'
  expect_err "opening port $port"
  expect_no_out
}

# watch against the printer at PORT, which answers near end for the first two status
# requests, then out for two, then ok: one line a change, and Ctrl-C ends it with exit 0.
case_watch_changes() {  # PORT
  "${tool[@]}" --port "$1" watch --interval 0.1 >"$work/out" 2>"$work/err" &
  local watch_pid=$! code
  for _ in $(seq 1 500); do
    [ "$(grep -c . "$work/out")" -ge 3 ] && break
    sleep 0.02
  done
  sleep 0.5  # more looks, no more lines
  kill -INT "$watch_pid"
  wait "$watch_pid"
  code=$?
  [ "$code" -eq 0 ] || fail "watch ended with $code after Ctrl-C"
  [ "$(grep -c . "$work/out")" -eq 3 ] || fail "watch printed $(grep -c . "$work/out") lines"
  sed -n 1p "$work/out" | grep -q 'Z tcp://.* paper near end$' || fail "first line"
  sed -n 2p "$work/out" | grep -q ' paper out$' || fail "second line"
  sed -n 3p "$work/out" | grep -q ' ready$' || fail "third line"
}
