#!/usr/bin/env bash
# The test command: installs what the tests need, then configures, builds and tests one tree
# per build with CMake and CTest, in stages: the optimised native build, whose program is
# the reference of every comparison; the same suite under ASan and UBSan; two builds that
# must give the same bytes; a short run of each fuzz target; a tree for each other Linux
# target, run under qemu-user where this host cannot run it (sh4's programs are built and
# packaged, not run); and the Windows x64 and x86 builds under Wine. The other targets' suites hold
# their byte-for-byte comparison with the native program (label comparison). A stage that
# fails does not stop the next; the last lines tell every target, each stage's time and
# every failed test.
#
#   scripts/test.sh [STAGE...]     release sanitize package fuzz cross windows; all by default
#
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the builds and the test runs; by
# default each takes every core.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
stages=("$@")
((${#stages[@]})) || stages=(release sanitize package fuzz cross windows)
linux_targets=(i686 aarch64 s390x armhf armel ppc64el mipsel mips64el riscv64
  powerpc ppc64 sparc64 m68k hppa alpha mips sh4)
ctest_jobs=()
[[ -n ${CTEST_PARALLEL_LEVEL:-} ]] || ctest_jobs=(-j "$(nproc)")
failures=() accounts=() times=()

# Configures and builds a tree (build/NAME): BUILD names the targets to build, "all" for all.
# A whole tree's build drops the results of its last tests, which a failed build must not
# leave to its account; building some targets (the reference) keeps them.
build() {  # name, build targets, cmake arguments...
  local name=$1 targets=$2
  shift 2
  local only=()
  # shellcheck disable=SC2206  # the targets are words
  [[ $targets == all ]] || only=(--target $targets)
  echo "== $name: build"
  [[ $targets != all ]] || rm -f "build/$name/junit.xml"
  if ! cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPHERE_WERROR=ON -DBUILD_TESTING=ON "$@" ||
    ! cmake --build "build/$name" "${only[@]}"; then
    failures+=("$name: the build failed (its output above says why)")
    return 1
  fi
}

# Runs a tree's tests; each test that failed is a failure of its own, named by tree and test.
run_tests() {  # name, ctest arguments...
  local name=$1 listed="build/$1/Testing/Temporary/LastTestsFailed.log" test
  shift
  echo "== $name: tests"
  rm -f "$listed"
  ctest --test-dir "build/$name" --output-on-failure --output-junit junit.xml "${ctest_jobs[@]}" "$@" && return 0
  if [[ -s $listed ]]; then
    while IFS=: read -r _ test; do failures+=("$name: $test"); done <"$listed"
  else
    failures+=("$name: ctest failed without naming a test")
  fi
  return 1
}

# A tree's account, from CTest's own results: where its tests ran, how many ran, failed and
# were skipped, what its comparison found, and why its programs did not run, if they did not.
account() {  # name, what else to say...
  local name=$1 junit="build/$1/junit.xml" emulator where counts found not_run
  shift
  emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "build/$name/CMakeCache.txt")
  not_run=$(sed -n 's/^SPHERE_NOT_RUN_BECAUSE:[A-Z]*=//p' "build/$name/CMakeCache.txt")
  where=natively
  [[ -z $emulator ]] || where="under $(basename "${emulator%%;*}")"
  [[ $emulator != *wine_run.sh* ]] || where="under Wine"
  counts=$(sed -n 's/^\ttests="\([0-9]*\)"$/\1 tests/p; s/^\tfailures="\([0-9]*\)"$/\1 failed/p;
    s/^\tskipped="\([0-9]*\)"$/\1 skipped/p' "$junit" 2>/dev/null | paste -sd, | sed 's/,/, /g')
  found=$(sed -n 's/.*comparison: shard [0-9]* of [0-9]*: \([0-9]*\) inputs, \([0-9]*\) differences.*/\1 \2/p' \
    "$junit" 2>/dev/null | awk '{inputs += $1; differences += $2} END {if (NR) print differences " differences in " inputs " inputs"}')
  [[ -z $not_run ]] || where="natively; its programs are built, not run: $not_run"
  accounts+=("$name: ${counts:-no tests ran} $where${found:+; the comparison found $found}${1:+; $*}")
}

# The native trees: the optimised one, whose program every comparison takes as the reference,
# and the sanitizer one.
release() {
  build release all && run_tests release
  account release "its program is every comparison's reference"
}
sanitize() {
  build sanitize all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPHERE_SANITIZE=ON && run_tests sanitize
  account sanitize
}
package() { scripts/package_check.sh || failures+=("package: the two builds differ (said above)"); }
fuzz() { scripts/fuzz.sh 15 || failures+=("fuzz: a target found a failing input (said above)"); }

# The reference for the comparisons, if an earlier stage has not built it.
reference() {
  build release "sphere radius_comparison"
}

# The other Linux targets. Where the kernel runs 32-bit x86 programs itself, the i686
# end-to-end tests run once more under qemu-i386, the way a kernel without 32-bit support
# runs them: both ways on every host.
cross() {
  local target reference_tree=-DSPHERE_REFERENCE_BUILD=$PWD/build/release
  reference || return 1
  for target in "${linux_targets[@]}"; do
    build "$target" all -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$target-linux-gnu.cmake" "$reference_tree" &&
      run_tests "$target"
    account "$target"
  done
  if [[ -f build/i686/CMakeCache.txt ]] && ! grep -q '^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=.' build/i686/CMakeCache.txt; then
    build i686-qemu sphere_e2e_test -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake \
      -DSPHERE_FORCE_QEMU=ON && run_tests i686-qemu -L e2e
    account i686-qemu "the end-to-end tests alone, under qemu-i386 though the kernel runs them"
  fi
}

# How many of a Windows tree's test runs were repeated because Wine crashed ending them
# (cmake/wine_test_run.sh keeps each in the tree's wine-repeats.log).
wine_repeats() {  # name
  local log="build/$1/wine-repeats.log" count=0
  [[ ! -f $log ]] || count=$(grep -c '^== ' "$log" || true)
  echo "$count test runs repeated after Wine crashed ending them"
}

# Windows x64 and x86. A 32-bit Windows program starts only where Wine has its 32-bit half,
# which the probe tells: it exits with 42, which neither a failed start nor sphere.exe gives.
windows() {
  local reference_tree=-DSPHERE_REFERENCE_BUILD=$PWD/build/release probe=0 emulator
  reference || return 1
  rm -f build/*-w64-mingw32/wine-repeats.log
  build x86_64-w64-mingw32 all -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
    "$reference_tree" && run_tests x86_64-w64-mingw32
  account x86_64-w64-mingw32 "$(wine_repeats x86_64-w64-mingw32)"
  build i686-w64-mingw32 start_probe -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake \
    "$reference_tree" || return 1
  emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' build/i686-w64-mingw32/CMakeCache.txt | tr ';' ' ')
  # shellcheck disable=SC2086  # the emulator is a command line of several words
  $emulator build/i686-w64-mingw32/tests/start_probe.exe >/dev/null 2>&1 || probe=$?
  if ((probe != 42)); then
    accounts+=("i686-w64-mingw32: tests skipped: this host does not start 32-bit Windows programs" \
      "(the probe ended with $probe)")
    return 0
  fi
  build i686-w64-mingw32 all && run_tests i686-w64-mingw32
  account i686-w64-mingw32 "$(wine_repeats i686-w64-mingw32)"
}

for stage in "${stages[@]}"; do
  start=$(date +%s)
  "$stage" || true
  times+=("$stage $(($(date +%s) - start))s")
done

printf 'test: %s\n' "${accounts[@]}"
echo "test: stage times: $(printf '%s, ' "${times[@]}" | sed 's/, $//')"
if ((${#failures[@]})); then
  printf 'test: failed: %s\n' "${failures[@]}"
  echo "test: ${#failures[@]} failure(s)"
  exit 1
fi
echo "test: every stage passed"
