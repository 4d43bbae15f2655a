#!/usr/bin/env bash
# Fuzzes the libFuzzer targets of a fuzz build (PALVEX_FUZZ=ON), several at once, each for
# the given number of seconds, starting from its seed corpus in fuzz/corpus/<name>/ (only
# read). New inputs go to BUILD/fuzz/work/<name>/, logs to BUILD/fuzz/logs/; an input that
# breaks a check or trips a sanitizer is saved under BUILD/fuzz/artifacts/ and fails the run.
#   scripts/fuzz.sh BUILD SECONDS [NAME...]     (names as in fuzz/corpus; default all)
#   FUZZ_JOBS=N   targets fuzzed at the same time (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/fuzz.sh BUILD SECONDS [NAME...]}
seconds=${2:?usage: scripts/fuzz.sh BUILD SECONDS [NAME...]}
shift 2
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do names+=("$(basename "$dir")"); done
fi
parallel=${FUZZ_JOBS:-$(nproc)}
out="$build/fuzz"
mkdir -p "$out/work" "$out/logs" "$out/artifacts"

fuzz_one() {  # name
  local name=$1 program="$build/fuzz/palvex_fuzz_$1"
  mkdir -p "$out/work/$name"
  local status=0
  "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name-" "$out/work/$name" "fuzz/corpus/$name" \
    >"$out/logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$out/logs/$name.status"
}

for name in "${names[@]}"; do
  [ -x "$build/fuzz/palvex_fuzz_$name" ] || { echo "no fuzz program for $name in $build" >&2; exit 1; }
done
echo "fuzzing ${#names[@]} targets for ${seconds} s each, ${parallel} at a time"
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "  fuzzing $name"
  fuzz_one "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
  log="$out/logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  status=$(cat "$out/logs/$name.status")
  if [ "$status" -eq 0 ]; then
    echo "  $name: ${runs:-?} runs, no finding"
  else
    failed=1
    echo "  $name: FAILED (exit $status) after ${runs:-?} runs; log $log" >&2
    grep -E 'ERROR|SUMMARY|Test unit written|^fuzz/.*: ' "$log" | head -n 8 >&2 || true
  fi
done
exit "$failed"
