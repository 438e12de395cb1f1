#!/usr/bin/env bash
# Builds the program and runs it on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
if [[ -x build/release/dialogue/sphere ]]; then
  exec build/release/dialogue/sphere
fi
echo "sphere: the dialogue is not built yet; the libraries and tests built."
