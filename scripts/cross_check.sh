#!/usr/bin/env bash
# Builds the project for nine more Linux targets: 32-bit x86; AArch64; big-endian s390x;
# 32-bit ARM with hardware and with software floating point (armhf, armel); little-endian
# 64-bit POWER; little-endian 32- and 64-bit MIPS; 64-bit RISC-V. Each target's suites run,
# under qemu-user where this host cannot run the target (where it runs 32-bit x86 itself,
# the 32-bit end-to-end tests also run once under qemu-i386). Then generated radius inputs
# are fed to the native x86-64 `sphere` and to every target's, and what they write is
# compared: stdout and the exit code byte for byte, stderr byte for byte except the 8 offset
# digits after " at " in the report's first line (code layout differs between targets).
#
# Every target runs every suite, the end-to-end tests (label e2e) included: they take about a
# fifth of a target's test time and under a tenth of its build, and they start the program
# that the target's package and the comparison check the way a user starts it.
#
# The builds take most of the time. One target's build runs while the previous target's
# tests run, which leave the cores idle much of the time (test discovery, the serial package
# tests, the emulator's start); the build's output is shown when it ends, after the tests'.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/verdict.sh
source scripts/lib/comparison.sh
scripts/install_deps.sh
jobs=$(nproc)
targets=(i686 aarch64 s390x armhf armel ppc64el mipsel mips64el riscv64)
inputs=1000
work=build/cross
logs=build/cross-logs
rm -rf "$logs"
mkdir -p "$logs"

declare -A built  # build name -> yes or no
times=()          # one entry per build: its build and test seconds
summary=()        # one line per target: how its suites ran, what its comparison found

# How a build's programs run: "natively" or "under <emulator>".
ran_as() {  # build directory
  local emulator
  emulator=$(emulator_of "$1")
  if [[ -z $emulator ]]; then echo natively; else echo "under $(basename "${emulator%% *}")"; fi
}

# Configures and builds one build, its output to LOGS/NAME.build and its seconds to
# LOGS/NAME.seconds. i686-qemu is the 32-bit x86 build whose tests run under qemu-i386
# even where the kernel runs them; it builds the end-to-end tests alone.
build() {  # build name
  local name=$1 start status=0 cpu=$1 extra=() only=()
  start=$(date +%s)
  if [[ $name == i686-qemu ]]; then
    cpu=i686 extra=(-DSPHERE_FORCE_QEMU=ON) only=(--target sphere_e2e_test)
  fi
  {
    cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPHERE_WERROR=ON \
      -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$cpu-linux-gnu.cmake" "${extra[@]}" &&
      cmake --build "build/$name" -j "$jobs" "${only[@]}"
  } >"$logs/$name.build" 2>&1 || status=$?
  echo $(($(date +%s) - start)) >"$logs/$name.seconds"
  return "$status"
}

# Shows a finished build's output and records how it ended.
record_build() {  # build name, its status
  echo "== cross-check: build of $1"
  cat "$logs/$1.build"
  if (($2 == 0)); then
    built[$1]=yes
  else
    built[$1]=no
    fail "$1 build: ended with status $2 (its output above says why)"
  fi
}

# Runs one build's suites, if it was built; records their seconds.
run_tests() {  # build name
  local name=$1 start
  start=$(date +%s)
  if [[ ${built[$name]} == yes ]]; then
    echo "== cross-check: tests of $name"
    if [[ $name == i686-qemu ]]; then
      ctest_suite "i686 end-to-end tests under qemu-i386" build/i686-qemu -L e2e -j "$jobs" || true
    else
      ctest_suite "$name suites" "build/$name" -j "$jobs" || true
    fi
  fi
  times+=("$name build $(cat "$logs/$name.seconds")s, tests $(($(date +%s) - start))s")
}

status=0
build i686 || status=$?
record_build i686 "$status"
queue=("${targets[@]}")
# Where this kernel runs 32-bit x86 programs itself, the end-to-end tests run once more under
# qemu-i386, the way a kernel without 32-bit support runs them: both ways on every host.
if [[ ${built[i686]} == yes && $(ran_as build/i686) == natively ]]; then
  queue=(i686 i686-qemu "${targets[@]:1}")
fi
for ((k = 0; k < ${#queue[@]}; k++)); do
  next=${queue[k + 1]:-}
  if [[ -n $next ]]; then
    build "$next" &
    pid=$!
  fi
  run_tests "${queue[k]}"
  if [[ -n $next ]]; then
    status=0
    wait "$pid" || status=$?
    record_build "$next" "$status"
  fi
done

build_native "$jobs"
make_inputs "$work" "$inputs"

# The command that runs each build's program: the native one directly, the others through
# the emulator their CMake toolchain chose (none when the host runs the target itself).
builds=("native=build/release/dialogue/sphere")
for t in "${targets[@]}"; do
  if [[ ${built[$t]} == yes ]]; then
    builds+=("$t=$(emulator_of "build/$t") build/$t/dialogue/sphere")
  fi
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
check_comparison "$work" "$inputs" "cross comparison"

for t in "${targets[@]}"; do
  if [[ ${built[$t]} != yes ]]; then
    summary+=("$t: not built: no suites, no comparison")
    continue
  fi
  line="$t: suites ran $(ran_as "build/$t")"
  if [[ $t == i686 && ${built[i686-qemu]:-} == yes ]]; then
    line+=", the end-to-end tests also $(ran_as build/i686-qemu) (forced)"
  fi
  differences=$(build_differences "$work" "$t")
  summary+=("$line; the comparison found $differences differences in $ran inputs")
  ((differences == 0)) || fail "cross comparison: $t: $differences differences"
done

printf 'cross-check: times: %s\n' "$(printf '%s; ' "${times[@]}" | sed 's/; $//')"
for line in "${summary[@]}"; do tell_target cross-check "$line"; done
finish cross-check
