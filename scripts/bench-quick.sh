#!/usr/bin/env bash
# Builds the benchmark program (Release, -O2, in build-bench/) and runs every row once
# quickly, so that it cannot rot: a few iterations a row, no figure asserted. Then
# bench/table.py compares the run with the committed baseline (bench/baseline.json) and
# prints the rows that regressed, as information only. A quick run's ratios are rough;
# its exact counters (allocations, pauses) are what the comparison is good for.
#   scripts/bench-quick.sh     (JOBS=N compile jobs, default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DPALVEX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$jobs" --target palvex_bench >/dev/null
build-bench/bench/palvex_bench --benchmark_min_time=0.001 \
  --benchmark_out=build-bench/quick.json --benchmark_out_format=json >/dev/null 2>&1
python3 bench/table.py --check bench/baseline.json build-bench/quick.json
