#!/usr/bin/env bash
# Installs what is missing, builds palvex and runs `palvex info` on the built-in simulated
# printer: its device information as JSON.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target palvex_cli palvex_demo >/dev/null
build/cli/palvex info
