#!/usr/bin/env bash
# Measures `palvex fleet` against many simulated printers on loopback (not a test):
#   bash scripts/fleet-scale.sh [PRINTERS [JOBS [FIRST_PORT [OPERATION...]]]]
# defaults 1000 printers, 64 jobs, ports from 23000 (below the usual ephemeral range),
# operation `info`. Prints one printer's time (median of the report's ms), the wall
# time beside (printers / jobs) x that time, peak memory (/usr/bin/time -v), and the
# threads and open files the tool used at most.
set -euo pipefail

printers=${1:-1000}
jobs=${2:-64}
first=${3:-23000}
shift $(($# < 3 ? $# : 3))
operation=("$@")
[ ${#operation[@]} -gt 0 ] || operation=(info)
palvex=${PALVEX:-build/cli/palvex}
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

last=$((first + printers - 1))
"$palvex" sim --listen "127.0.0.1:$first-$last" >"$work/sim.out" 2>"$work/sim.err" &
server_pid=$!
for _ in $(seq 1 200); do
  [ "$(grep -c listening "$work/sim.out")" -eq "$printers" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/sim.err" >&2; exit 1; }
  sleep 0.05
done
for port in $(seq "$first" "$last"); do echo "tcp://127.0.0.1:$port printer-$port"; done >"$work/inventory"

timeout 600 /usr/bin/time -v "$palvex" fleet --inventory "$work/inventory" --jobs "$jobs" \
  --report "$work/report.json" "${operation[@]}" 2>"$work/time.err" &
time_pid=$!
sleep 0.05
# The tool runs under time under timeout.
time_child=$(pgrep -P "$time_pid" | head -1 || true)
fleet_pid=$( [ -n "$time_child" ] && pgrep -P "$time_child" | head -1 || true)
threads=0
files=0
while [ -n "$fleet_pid" ] && kill -0 "$fleet_pid" 2>/dev/null; do
  t=$(awk '/^Threads:/ { print $2 }' "/proc/$fleet_pid/status" 2>/dev/null || echo 0)
  f=$(ls "/proc/$fleet_pid/fd" 2>/dev/null | wc -l)
  [ "${t:-0}" -gt "$threads" ] && threads=$t
  [ "$f" -gt "$files" ] && files=$f
  sleep 0.02
done
wait "$time_pid" || true

grep 'printers:' "$work/time.err"
median=$(grep -o '"ms":[0-9]*' "$work/report.json" | cut -d: -f2 | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.err")
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.err")
awk -v p="$printers" -v j="$jobs" -v m="$median" -v w="$wall" -v k="$peak" -v t="$threads" -v f="$files" 'BEGIN {
  ideal = p / j * m / 1000
  printf "one printer %d ms; (printers / jobs) x one printer %.2f s; wall %.2f s (%.2f x); peak RSS %d KiB; threads %d; open files %d\n", m, ideal, w, w / ideal, k, t, f
}'
