#!/usr/bin/env bash
# Installs what is missing for the build of the library and the tool (not the tests'
# packages), builds both (the release preset) and runs `palvex info` on the built-in
# simulated printer: its device information as JSON.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
build/cli/palvex info
