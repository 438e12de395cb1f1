#!/usr/bin/env bash
# Builds the project for 32-bit x86, AArch64 and big-endian s390x, runs each target's unit
# suite (under qemu-user where this host cannot run the target; where it runs 32-bit x86
# itself, the end-to-end tests also run once under qemu-i386), then feeds generated radius
# inputs to the native x86-64 `sphere` and to each cross build and compares what they write:
# stdout and the exit code byte for byte, stderr byte for byte except the 8 offset digits
# after " at " in the report's first line (code layout differs between targets).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/verdict.sh
source scripts/lib/comparison.sh
scripts/install_deps.sh
jobs=$(nproc)
targets=(i686 aarch64 s390x)
inputs=2000
work=build/cross

how_ran=()  # one line per suite: natively, or under which emulator

# How a build's programs run: "natively" or "under <emulator>".
ran_as() {  # build directory
  local emulator
  emulator=$(emulator_of "$1")
  if [[ -z $emulator ]]; then echo natively; else echo "under $(basename "${emulator%% *}")"; fi
}

for t in "${targets[@]}"; do
  cmake -S . -B "build/$t" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPHERE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$t-linux-gnu.cmake"
  cmake --build "build/$t" -j "$jobs"
  ctest_suite "$t unit tests" "build/$t" -j "$jobs" || true
  how_ran+=("$t: unit suite and comparison ran $(ran_as "build/$t")")
done

# Where this kernel runs 32-bit x86 programs itself, the end-to-end tests run once more under
# qemu-i386, the way a kernel without 32-bit support runs them: both ways on every host.
if [[ $(ran_as build/i686) == natively ]]; then
  cmake -S . -B build/i686-qemu -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPHERE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake -DSPHERE_FORCE_QEMU=ON
  cmake --build build/i686-qemu -j "$jobs" --target sphere_e2e_test
  ctest_suite "i686 end-to-end tests under qemu-i386" build/i686-qemu -L e2e -j "$jobs" || true
  how_ran+=("i686: end-to-end tests also ran $(ran_as build/i686-qemu) (forced)")
fi

build_native "$jobs"
make_inputs "$work" "$inputs"

# The command that runs each build's program: the native one directly, the others through
# the emulator their CMake toolchain chose (none when the host runs the target itself).
builds=("native=build/release/dialogue/sphere")
for t in "${targets[@]}"; do
  builds+=("$t=$(emulator_of "build/$t") build/$t/dialogue/sphere")
done

# The 8 offset digits after " at " masked: code layout differs between targets.
mask_report() {  # build, output prefix
  LC_ALL=C sed -E '1s/ at [0-9A-F]{8}\./ at ########./' "$2.raw" >"$2.err"
}
# The runs need no check beyond the comparison with the native one.
no_check() { :; }

compare_all "$work" "$jobs" mask_report no_check "${builds[@]}"
ran=$(figure "$work" ran) normal=$(figure "$work" normal) reported=$(figure "$work" reported)
echo "cross-check: $ran inputs, $(figure "$work" differences) differences ($normal normal ends," \
  "$reported reported errors, $((ran - normal - reported)) other; $(figure "$work" seconds)s)"

printf 'cross-check: %s\n' "${how_ran[@]}"

check_comparison "$work" "$inputs" "cross comparison"
finish cross-check
