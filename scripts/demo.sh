#!/usr/bin/env bash
# Installs what is missing, builds palvex and runs the demo host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target palvex_demo >/dev/null
build/examples/palvex_demo
