#!/usr/bin/env bash
# Cross-builds the Windows DLL and its tests with MinGW-w64 and runs them under Wine, first
# for 32-bit Windows (preset windows), then for 64-bit Windows (preset windows64, which
# builds only the test programs and what they load), each in a fresh Wine prefix of its
# build's own. Installs nothing: scripts/test.sh runs scripts/install-deps.sh windows first.
#   JOBS=N, TEST_JOBS=N   compile jobs and tests at once, as for scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$((2 * jobs))}
# Debian's wine64 puts the 64-bit loader beside the 32-bit one, off PATH.
wine64=/usr/lib/wine/wine64

for tool in i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix wine wineboot wineserver \
            "$wine64"; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh windows" >&2; exit 1; }
done

# palvex.exe serve compiles cpp-httplib's Debian source; without it the build would leave
# serve out.
ls build-deps/cpp-httplib-*/httplib.h >/dev/null 2>&1 ||
  { echo "missing cpp-httplib's source: run scripts/install-deps.sh windows" >&2; exit 1; }

# Tests read the same prefix through their CTest environment.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installers
trap 'wineserver -w 2>/dev/null || true' EXIT

# The ports' cases under Wine talk to a simulated printer that the Linux tool serves: the
# native build's, built here when it is missing.
linux_tool="$PWD/build/cli/palvex"
if [ ! -x "$linux_tool" ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native --target palvex_cli -j"$jobs"
fi

# Builds and tests one architecture: its preset and build folder (the preset's), and the
# command that makes its prefix. Its times go to stdout.
run_architecture() {  # name preset build boot-command...
  local name=$1 preset=$2 build=$3 status=0 start built booted done_at
  shift 3
  export WINEPREFIX="$PWD/$build/wineprefix"
  start=$(date +%s)
  # Called in a condition, where errexit does not hold: each step returns on failure.
  cmake --preset "$preset" -DPALVEX_LINUX_TOOL="$linux_tool" >/dev/null || return
  cmake --build --preset "$preset" -j"$jobs" || return
  built=$(date +%s)

  # A server left by an earlier run on this prefix ends before the prefix is made anew.
  if [ -d "$WINEPREFIX" ]; then wineserver -w 2>/dev/null || true; fi
  rm -rf "$WINEPREFIX"
  "$@" >/dev/null 2>&1 || return   # the prefix's server stays up for the tests
  booted=$(date +%s)

  ctest --preset "$preset" -j"$test_jobs" || status=$?
  wineserver -w || return
  done_at=$(date +%s)
  echo "$name: build $((built - start)) s, wine prefix $((booted - built)) s," \
       "tests $((done_at - booted)) s"
  return "$status"
}

status=0
# The 32-bit loader makes a 32-bit prefix; the 64-bit one a prefix that runs both.
run_architecture "windows 32-bit" windows build-windows wineboot -i || status=$?
run_architecture "windows 64-bit" windows64 build-windows64 "$wine64" wineboot -i || status=$?
exit "$status"
