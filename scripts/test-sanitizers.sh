#!/usr/bin/env bash
# Builds palvex and its whole test suite with Clang 14 under AddressSanitizer with
# UndefinedBehaviorSanitizer (preset asan, in build-asan/) and under ThreadSanitizer (preset
# tsan, in build-tsan/), and runs every CTest test in both; the address build also builds the
# fuzz targets, replays their seed corpora (CTest) and fuzzes each one briefly. Any sanitizer
# report fails the run.
# Installs nothing: scripts/test.sh runs scripts/install-deps.sh first.
#   FUZZ_SECONDS=N   seconds of fuzzing per target (default 15; 0 skips fuzzing)
#   JOBS=N, TEST_JOBS=N   compile jobs and tests at once, as for scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$((2 * jobs))}
fuzz_seconds=${FUZZ_SECONDS:-15}

for tool in clang-14 clang++-14 ninja; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done

# Stop at the first report, and make every report a failing exit status.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"
if command -v llvm-symbolizer-14 >/dev/null; then
  export ASAN_SYMBOLIZER_PATH; ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14)
  export TSAN_OPTIONS="$TSAN_OPTIONS:external_symbolizer_path=$ASAN_SYMBOLIZER_PATH"
fi

configure_and_build() {  # preset (CMakePresets.json)
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j"$jobs"
}

start=$(date +%s)
configure_and_build asan
asan_built=$(date +%s)
failed=()
ctest --preset asan -j"$test_jobs" || failed+=("address tests")
asan_done=$(date +%s)

if [ "$fuzz_seconds" -gt 0 ]; then
  FUZZ_JOBS=${FUZZ_JOBS:-$jobs} scripts/fuzz.sh build-asan "$fuzz_seconds" || failed+=("fuzzing")
fi
fuzz_done=$(date +%s)

configure_and_build tsan
tsan_built=$(date +%s)
# ThreadSanitizer of Clang 14 needs the address layout of a kernel without the widest
# randomization; run without randomization where the system allows it.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
"${no_aslr[@]}" ctest --preset tsan -j"$test_jobs" || failed+=("thread tests")
tsan_done=$(date +%s)

echo "sanitizers: address build $((asan_built - start)) s, tests $((asan_done - asan_built)) s," \
     "fuzzing $((fuzz_done - asan_done)) s; thread build $((tsan_built - fuzz_done)) s," \
     "tests $((tsan_done - tsan_built)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "sanitizers: FAILED: ${failed[*]}" >&2
  exit 1
fi
