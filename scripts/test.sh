#!/usr/bin/env bash
# Installs what is missing, builds palvex and runs all tests: the native suite, the same
# suite under AddressSanitizer/UndefinedBehaviorSanitizer and under ThreadSanitizer (with
# short fuzz runs), then the Windows DLL (32-bit, then 64-bit) and its tests under Wine;
# then the checks: every C and C++ file as .clang-format writes it, and the reference docs
# of the public headers without a warning; last the benchmark program built and run once
# quickly, its regressions against the committed baseline printed as information (no figure
# asserted). Ends with the time of each stage, or why it did not run.
#   scripts/test.sh            every stage (CI)
#   scripts/test.sh --quick    the native build and suite only (the daily loop)
#   JOBS=N        compile jobs (default: the number of processors)
#   TEST_JOBS=N   tests run at once (default: twice JOBS; most of the longer tests wait on
#                 a socket, a process or the browser rather than compute)
# The builds are the presets of CMakePresets.json: native, asan, tsan, windows, windows64.
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc)}
export TEST_JOBS=${TEST_JOBS:-$((2 * JOBS))}

quick=no
for arg in "$@"; do
  case "$arg" in
    --quick) quick=yes ;;
    *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
  esac
done

stage_names=(packages "native build" "native tests" sanitizers windows checks benchmarks)
declare -A stage_result=()
report() {
  for name in "${stage_names[@]}"; do
    printf 'time: %-13s %s\n' "$name" "${stage_result[$name]:-not run (an earlier stage failed)}"
  done
}
trap report EXIT

# Runs a stage's command (in a condition, so a function's steps chain with &&).
stage() {  # name command...
  local name=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    stage_result[$name]="$(($(date +%s) - start)) s"
  else
    stage_result[$name]="FAILED after $(($(date +%s) - start)) s"
    exit "$status"
  fi
}

# The format (a file that clang-format would change fails, with its name) and the docs.
checks() {
  git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format-14 --dry-run --Werror &&
    cmake --build --preset native --target docs
}

native_build() {
  cmake --preset native >/dev/null && cmake --build --preset native -j"$JOBS"
}

if [ "$quick" = yes ]; then
  stage packages scripts/install-deps.sh tests
else
  stage packages scripts/install-deps.sh tests sanitize windows checks bench
fi
stage "native build" native_build
stage "native tests" ctest --preset native -j"$TEST_JOBS"
if [ "$quick" = yes ]; then
  stage_result[sanitizers]="skipped (--quick)"
  stage_result[windows]="skipped (--quick)"
  stage_result[checks]="skipped (--quick)"
  stage_result[benchmarks]="skipped (--quick)"
  exit 0
fi
stage sanitizers scripts/test-sanitizers.sh
stage windows scripts/test-windows.sh
stage checks checks
stage benchmarks scripts/bench-quick.sh
