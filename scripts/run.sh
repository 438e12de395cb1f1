#!/usr/bin/env bash
# Builds the program and runs it on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target sphere
exec build/release/dialogue/sphere
