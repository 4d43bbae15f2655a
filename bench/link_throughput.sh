#!/usr/bin/env bash
# A block stored and read back (hexadecimal text and plain bytes) through a real port
# against `palvex sim`: over TCP on loopback, and over a serial pseudo-terminal set to
# 115200 baud joined to the same simulated printer (with `paced`, the answers held to that
# line's speed). Prints each run's seconds and the median of the runs.
#   bench/link_throughput.sh PALVEX_BINARY [SIZE_BYTES [RUNS [tcp|serial|paced|both]]]
set -euo pipefail
palvex=$1
size=${2:-16777216}
runs=${3:-3}
which=${4:-both}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$palvex" sim --listen 127.0.0.1:0 >"$work/sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/sim.out" && break; sleep 0.1; done
address=$(sed -n 's/.*listening on //p' "$work/sim.out")
head -c "$size" /dev/urandom >"$work/block.bin"

seconds() {  # command...: runs it, prints its wall seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

measure() {  # label port
  local label=$1 port=$2 op
  declare -A times=()
  for run in $(seq "$runs"); do
    # Interleaved: each run stores, reads as text, reads as plain bytes.
    times[put]+=" $(seconds "$palvex" --port "$port" block put Bench Logo "$work/block.bin")"
    times[hex]+=" $(seconds "$palvex" --port "$port" block get -o "$work/hex.out" Bench Logo)"
    times[raw]+=" $(seconds "$palvex" --port "$port" block get --raw -o "$work/raw.out" Bench Logo)"
    cmp -s "$work/block.bin" "$work/hex.out" && cmp -s "$work/block.bin" "$work/raw.out" ||
      { echo "$label: the block read back differs" >&2; exit 1; }
  done
  for op in put hex raw; do
    median=$(echo "${times[$op]}" | tr ' ' '\n' | sed '/^$/d' | sort -g |
             awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    echo "$label $op size=$size runs:${times[$op]} median=$median s"
  done
}

if [ "$which" = tcp ] || [ "$which" = both ]; then measure tcp "tcp://$address"; fi
if [ "$which" != tcp ]; then
  # One connection per bridge: the simulated printer serves one client at a time.
  pace=()
  [ "$which" = paced ] && pace=(--pace)
  python3 "$here/pty_bridge.py" "$address" "${pace[@]}" >"$work/pty.out" &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/pty.out" ] && break; sleep 0.1; done
  measure "serial${pace:+-paced}" "serial:$(cat "$work/pty.out")?baud=115200"
fi
