#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLL and its tests with MinGW-w64 (preset windows) and runs
# them under Wine, in a fresh Wine prefix of the build's own. Installs nothing: scripts/test.sh
# runs scripts/install-deps.sh windows first.
#   JOBS=N, TEST_JOBS=N   compile jobs and tests at once, as for scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$((2 * jobs))}
build=build-windows   # the preset's folder

for tool in i686-w64-mingw32-g++-posix wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh windows" >&2; exit 1; }
done

# Tests read the same prefix through their CTest environment.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installers
trap 'wineserver -w 2>/dev/null || true' EXIT

start=$(date +%s)
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
built=$(date +%s)

# A server left by an earlier run on this prefix ends before the prefix is made anew.
if [ -d "$WINEPREFIX" ]; then wineserver -w 2>/dev/null || true; fi
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1   # the prefix's server stays up for the tests
booted=$(date +%s)

status=0
ctest --preset windows -j"$test_jobs" || status=$?
wineserver -w
done_at=$(date +%s)
echo "windows: build $((built - start)) s, wine prefix $((booted - built)) s, tests $((done_at - booted)) s"
exit "$status"
