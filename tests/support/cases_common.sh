# Shared by the tool's end-to-end case scripts (sourced after `set -uo pipefail`, with
# $palvex and $case_name set): a work folder removed at exit together with the simulated
# printer the case started ($server_pid), a failure report with the case's output, and
# `run` for the tool under a time limit.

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
    [ -s "$work/$f" ] && { echo "--- $f" >&2; head -c 3000 "$work/$f" >&2; echo >&2; }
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

expect_err() { grep -q -- "$1" "$work/err" || fail "stderr lacks: $1"; }
expect_out() { grep -q -- "$1" "$work/out" || fail "stdout lacks: $1"; }
expect_no_out() { [ ! -s "$work/out" ] || fail "stdout not empty"; }

# await_listening FILE PID WHAT: waits up to 10 s until the server PID (WHAT in failures:
# "the simulated printer", "serve") writes where it listens on loopback into FILE, and sets
# $listening to that 127.0.0.1:N.
await_listening() {
  local file=$1 pid=$2 what=$3
  listening=""
  for _ in $(seq 1 200); do
    listening=$(grep -o '127\.0\.0\.1:[0-9]\+' "$file" | head -1)
    [ -n "$listening" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "$what ended before it listened"
    sleep 0.05
  done
  fail "$what did not say where it listens"
}
