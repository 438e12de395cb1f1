#!/usr/bin/env bash
# Builds the project for 32-bit x86, AArch64 and big-endian s390x, runs each target's unit
# suite (under qemu-user where this host cannot run the target; where it runs 32-bit x86
# itself, the end-to-end tests also run once under qemu-i386), then feeds generated radius
# inputs to the native x86-64 `sphere` and to each cross build and compares what they write:
# stdout and the exit code byte for byte, stderr byte for byte except the 8 offset digits
# after " at " in the report's first line (code layout differs between targets).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
jobs=$(nproc)
targets=(i686 aarch64 s390x)
inputs=2000
failures=()

how_ran=()  # one line per suite: natively, or under which emulator

# The emulator a build's toolchain chose, as words of a command line; empty when none.
emulator_of() {  # build directory
  sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt" | tr ';' ' '
}

# How a build's programs run: "natively" or "under <emulator>".
ran_as() {  # build directory
  local emulator
  emulator=$(emulator_of "$1")
  if [[ -z $emulator ]]; then echo natively; else echo "under $(basename "${emulator%% *}")"; fi
}

for t in "${targets[@]}"; do
  cmake -S . -B "build/$t" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$t-linux-gnu.cmake"
  cmake --build "build/$t" -j "$jobs"
  ctest --test-dir "build/$t" -j "$jobs" --output-on-failure || failures+=("$t unit tests")
  how_ran+=("$t: unit suite and comparison ran $(ran_as "build/$t")")
done

# Where this kernel runs 32-bit x86 programs itself, the end-to-end tests run once more under
# qemu-i386, the way a kernel without 32-bit support runs them: both ways on every host.
if [[ $(ran_as build/i686) == natively ]]; then
  cmake -S . -B build/i686-qemu -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake -DSPHERE_FORCE_QEMU=ON
  cmake --build build/i686-qemu -j "$jobs" --target sphere_e2e_test
  ctest --test-dir build/i686-qemu -L e2e -j "$jobs" --output-on-failure ||
    failures+=("i686 end-to-end tests under qemu-i386")
  how_ran+=("i686: end-to-end tests also ran $(ran_as build/i686-qemu) (forced)")
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target sphere

work=build/cross
rm -rf "$work"
mkdir -p "$work/inputs" "$work/differences"
c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror tests/cross/radius_inputs.cc -o "$work/radius_inputs"
"$work/radius_inputs" "$inputs" "$work/inputs"

# The command that runs each build's program: the native one directly, the others through
# the emulator their CMake toolchain chose (none when the host runs the target itself).
declare -A launcher=([native]=build/release/dialogue/sphere)
for t in "${targets[@]}"; do
  launcher[$t]="$(emulator_of "build/$t") build/$t/dialogue/sphere"
done

# Runs one build on one input; leaves NAME.out, NAME.err (offset masked) and NAME.code.
run_one() {  # build, input file, output prefix
  local code=0
  # shellcheck disable=SC2086  # the launcher is a command line of several words
  timeout 60 ${launcher[$1]} <"$2" >"$3.out" 2>"$3.raw" || code=$?
  echo "$code" >"$3.code"
  LC_ALL=C sed -E '1s/ at [0-9A-F]{8}\./ at ########./' "$3.raw" >"$3.err"
}

# Compares every input of one shard; appends a line per difference to its log.
compare_shard() {  # shard number, shard count
  local shard=$1 count=$2 i=0 input name dir t kind
  : >"$work/differences-$shard.log"
  for input in "$work"/inputs/*.in; do
    if ((i++ % count != shard)); then continue; fi
    name=$(basename "$input" .in)
    dir="$work/run-$shard"
    mkdir -p "$dir"
    run_one native "$input" "$dir/native"
    for t in "${targets[@]}"; do
      run_one "$t" "$input" "$dir/$t"
      for kind in out code err; do
        if ! cmp -s "$dir/native.$kind" "$dir/$t.$kind"; then
          echo "$name: $t $kind differs" >>"$work/differences-$shard.log"
          mkdir -p "$work/differences/$name"
          cp "$input" "$dir"/native.* "$dir/$t".* "$work/differences/$name/"
        fi
      done
    done
    # What the native build did, to show that the inputs reach both normal ends and reports.
    echo "$name $(cat "$dir/native.code") $(head -c 10 "$dir/native.err" | tr -c 'A-Za-z' '_')" \
      >>"$work/outcomes-$shard.log"
  done
}

start=$(date +%s)
for ((s = 0; s < jobs; s++)); do compare_shard "$s" "$jobs" & done
wait
seconds=$(($(date +%s) - start))

differences=$(cat "$work"/differences-*.log | wc -l)
cat "$work"/differences-*.log | sed -n 1,50p  # reads all: no SIGPIPE under pipefail
normal=$(cat "$work"/outcomes-*.log | awk '$2 == 0' | wc -l)
reported=$(cat "$work"/outcomes-*.log | awk '$2 == 1 && $3 == "Exception_"' | wc -l)
ran=$(cat "$work"/outcomes-*.log | wc -l)
other=$((ran - normal - reported))
echo "cross-check: $ran inputs, $differences differences" \
  "($normal normal ends, $reported reported errors, $other other; ${seconds}s)"

printf 'cross-check: %s\n' "${how_ran[@]}"

((ran == inputs)) || failures+=("only $ran of $inputs inputs ran")
((differences == 0)) || failures+=("$differences differences, kept in $work/differences")
# A comparison of runs that all fail alike proves nothing: the inputs must reach both the
# normal end and the error report in good numbers.
((normal * 5 >= inputs)) || failures+=("only $normal normal ends")
((reported * 10 >= inputs)) || failures+=("only $reported reported errors")
if ((${#failures[@]})); then
  echo "cross-check: failed: ${failures[*]}"
  exit 1
fi
