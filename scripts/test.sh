#!/usr/bin/env bash
# Builds and runs every test: an optimised build (its package checked with lintian, its
# program's hardening), the same suite under ASan + UBSan, two builds of the program and
# its package in different directories that must give the same bytes,
# each fuzz target for a short bounded time on its seed corpus, then the 32-bit x86,
# AArch64 and s390x builds with their suites and a byte-for-byte comparison of their output, then
# the same for the Windows builds under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
jobs=$(nproc)

run_suite() {  # name, extra cmake arguments...
  local dir="build/$1"; shift
  cmake -S . -B "$dir" -G Ninja -DSPHERE_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

run_suite release -DCMAKE_BUILD_TYPE=Release
run_suite sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPHERE_SANITIZE=ON
scripts/package_check.sh
scripts/fuzz.sh 15
scripts/cross_check.sh
scripts/windows_check.sh
