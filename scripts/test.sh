#!/usr/bin/env bash
# Builds and runs every test, in stages: an optimised build (its package checked with lintian,
# its program's hardening), the same suite under ASan + UBSan, two builds of the program and
# its package in different directories that must give the same bytes, each fuzz target for a
# short bounded time on its seed corpus, then the builds for the nine other Linux targets
# with their suites and a byte-for-byte comparison of their output, then the same for the
# Windows builds under Wine. A stage that fails does not stop the next; the last lines give each
# stage's time and name every failure, suite and test, so that the end of a log is enough.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/verdict.sh
scripts/install_deps.sh
jobs=$(nproc)
mkdir -p build
SPHERE_FAILURE_LOG=$PWD/build/failures.log
SPHERE_TARGETS_LOG=$PWD/build/targets.log
export SPHERE_FAILURE_LOG SPHERE_TARGETS_LOG
: >"$SPHERE_FAILURE_LOG"
: >"$SPHERE_TARGETS_LOG"
times=()
failed_stages=()

# Runs one stage; a failure that named nothing else is the stage's own.
stage() {  # name, command...
  local name=$1 start status=0 before
  shift
  echo "== $name"
  start=$(date +%s)
  before=$(wc -l <"$SPHERE_FAILURE_LOG")
  "$@" || status=$?
  times+=("$name $(($(date +%s) - start))s")
  if ((status != 0)); then
    failed_stages+=("$name")
    if (($(wc -l <"$SPHERE_FAILURE_LOG") == before)); then
      echo "$name: ended with status $status (its output above says why)" >>"$SPHERE_FAILURE_LOG"
    fi
  fi
}

# A build tree's whole suite. Chained with &&: errexit does not hold in a function that
# stage calls in a condition.
suite() {  # name, extra cmake arguments...
  local dir="build/$1" name=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DSPHERE_WERROR=ON "$@" &&
    cmake --build "$dir" -j "$jobs" &&
    ctest_suite "$name suite" "$dir" -j "$jobs"
}

stage release suite release -DCMAKE_BUILD_TYPE=Release
stage sanitize suite sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPHERE_SANITIZE=ON
tell_target test "native: the optimised and sanitizer suites ran natively; its program is" \
  "every comparison's reference"
stage package-check scripts/package_check.sh
stage fuzz scripts/fuzz.sh 15
stage cross-check scripts/cross_check.sh
stage windows-check scripts/windows_check.sh

sed 's/^/test: /' "$SPHERE_TARGETS_LOG"
echo "test: stage times: $(printf '%s, ' "${times[@]}" | sed 's/, $//')"
if ((${#failed_stages[@]})); then
  sed 's/^/test: failed: /' "$SPHERE_FAILURE_LOG"
  echo "test: ${#failed_stages[@]} stage(s) failed: ${failed_stages[*]}"
  exit 1
fi
echo "test: every stage passed"
