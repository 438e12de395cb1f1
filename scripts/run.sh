#!/usr/bin/env bash
# Builds the program alone (no tests, no benchmarks) and starts it on this terminal. What the
# set-up and the build print is shown only when one of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { scripts/install_deps.sh program &&
       cmake -S . -B build/program -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
       cmake --build build/program --target sphere; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec build/program/dialogue/sphere
