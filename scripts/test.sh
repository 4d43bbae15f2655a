#!/usr/bin/env bash
# Installs what is missing, builds palvex and runs all tests: the native suite, the same
# suite under AddressSanitizer/UndefinedBehaviorSanitizer and under ThreadSanitizer (with
# short fuzz runs), then the 32-bit Windows DLL and its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh windows sanitize
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

if [ -x scripts/test-sanitizers.sh ]; then
  scripts/test-sanitizers.sh
fi

if [ -x scripts/test-windows.sh ]; then
  scripts/test-windows.sh
fi
