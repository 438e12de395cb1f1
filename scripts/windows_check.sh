#!/usr/bin/env bash
# Builds the project for Windows x64 and x86 with MinGW-w64, runs the x64 unit suite under
# Wine (and the x86 one where this host starts 32-bit Windows programs), then feeds generated
# radius inputs to the native Linux `sphere` and to each `sphere.exe` that runs here (x64;
# x86 where the x86 suite runs) under Wine and compares what they write: stdout and the
# exit code byte for byte, stderr byte for byte except the module name and the 8 offset
# digits in the report's first line. The module name must be "sphere.exe" there, and
# "sphere" on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/verdict.sh
source scripts/lib/comparison.sh
scripts/install_deps.sh
jobs=$(nproc)
inputs=${1:-600}
work=build/windows-check
start=$(date +%s)
# The probe's own exit status where it starts: sphere.exe's 1 would also be its error status.
kProbeStarted=42

# Runs a Windows unit suite and says how many of its test programs' runs were repeated
# because Wine itself crashed ending them (cmake/wine_test_run.sh keeps each in the log).
windows_suite() {  # suite name, build directory, ctest arguments...
  local repeats="$2/wine-repeats.log" count=0 status=0 kept=""
  rm -f "$repeats"
  ctest_suite "$@" || status=$?
  if [[ -f $repeats ]]; then
    count=$(grep -c '^== ' "$repeats")
    kept=" (kept in $repeats)"
  fi
  echo "windows-check: $1: $count test runs repeated after Wine crashed ending them$kept"
  repeated[$2]=$count
  return "$status"
}
declare -A repeated  # build directory -> test runs repeated after Wine crashed ending them

build() {  # target, build targets...
  local dir="build/$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPHERE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$(basename "$dir").cmake"
  cmake --build "$dir" -j "$jobs" "$@"
}

build x86_64-w64-mingw32
windows_suite "x64 unit tests" build/x86_64-w64-mingw32 -j "$jobs" || true
# The release zip: sphere.exe, the text on how to run it and the license, nothing else.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/x86_64-w64-mingw32/CMakeCache.txt)
zip_listing=$(cd build/x86_64-w64-mingw32 && cpack -G ZIP >/dev/null &&
  cmake -E tar tf "sphere-$version-win64.zip" | sort | tr '\n' ' ')
[[ $zip_listing == "LICENSE.txt README.txt sphere.exe " ]] || fail "the zip holds: $zip_listing"

# The x86 program always; its test programs only where they can run.
build i686-w64-mingw32 --target sphere start_probe
# A 32-bit Windows program starts only where Wine has its 32-bit half.
emulator32=$(emulator_of build/i686-w64-mingw32)
probe_status=0
# shellcheck disable=SC2086  # the emulator is a command line of several words
$emulator32 build/i686-w64-mingw32/tests/start_probe.exe >/dev/null 2>&1 || probe_status=$?
emulator64=$(emulator_of build/x86_64-w64-mingw32)
compared=("win64=$emulator64 build/x86_64-w64-mingw32/dialogue/sphere.exe")
if ((probe_status == kProbeStarted)); then
  cmake --build build/i686-w64-mingw32 -j "$jobs"
  windows_suite "x86 unit tests" build/i686-w64-mingw32 -j "$jobs" || true
  compared+=("win32=$emulator32 build/i686-w64-mingw32/dialogue/sphere.exe")
else
  x86_skipped="this host does not start 32-bit Windows programs (the probe ended with"
  x86_skipped+=" $probe_status, not $kProbeStarted)"
  echo "windows-check: x86 unit tests and comparison skipped: $x86_skipped"
fi

# Both .exe files with DEP (NX_COMPAT, 0x100) and ASLR (DYNAMIC_BASE, 0x40), and the x64 one
# with high-entropy addresses (HIGH_ENTROPY_VA, 0x20), from the PE header.
for pair in "x86_64-w64-mingw32 0x160" "i686-w64-mingw32 0x140"; do
  read -r triple required <<<"$pair"
  header=$("$triple-objdump" -p "build/$triple/dialogue/sphere.exe")
  flags=$(sed -n 's/^DllCharacteristics[[:space:]]*//p' <<<"$header")
  echo "windows-check: $triple sphere.exe DllCharacteristics ${flags:-missing}"
  [[ $flags =~ ^[0-9a-fA-F]+$ ]] && (((0x$flags & required) == required)) ||
    fail "$triple sphere.exe DllCharacteristics ${flags:-missing}, needs $required"
done

build_native "$jobs"
make_inputs "$work" "$inputs"

# The module name and the offset masked.
mask_report() {  # build, output prefix
  LC_ALL=C sed -E '1s/ in module [^ ]+ at [0-9A-F]{8}\./ in module # at ########./' "$2.raw" >"$2.err"
}

# Once in a few thousand runs under Wine, sphere.exe ends with status 1 having written
# nothing at all, not even the prompt that every run writes first into its regular file,
# and the same run repeated behaves. Such a run is kept, counted and repeated, at most
# twice; a third silent end is a difference like any other. A report must name the
# module as the build's own: "sphere.exe" under Wine, "sphere" on Linux.
check_run() {  # build, input file, output prefix, input name, shard
  local retry dir command module=sphere.exe entry
  dir=$(dirname "$3")
  if [[ $1 == native ]]; then
    module=sphere
  else
    for entry in "${compared[@]}"; do [[ ${entry%%=*} != "$1" ]] || command=${entry#*=}; done
    for retry in 1 2; do
      [[ -s "$dir/native.out" && ! -s "$3.out" && ! -s "$3.raw" ]] || break
      mkdir -p "$work/retried/$4-$1-$retry"
      cp "$2" "$3".* "$work/retried/$4-$1-$retry/"
      echo "$4 $1" >>"$work/retried-$5.log"
      run_one "$command" "$2" "$3"
    done
  fi
  if [[ -s "$3.raw" ]] && ! head -n 1 "$3.raw" | grep -q " in module $module at "; then
    echo "names another module"
  fi
}

for ((s = 0; s < jobs; s++)); do : >"$work/retried-$s.log"; done
compare_all "$work" "$jobs" mask_report check_run "native=build/release/dialogue/sphere" "${compared[@]}"
retried=$(cat "$work"/retried-*.log | wc -l)
echo "windows-check: $(figure "$work" ran) inputs to ${compared[*]%%=*}, $(figure "$work" differences)" \
  "differences ($(figure "$work" normal) normal ends, $(figure "$work" reported) reported errors;" \
  "$retried silent runs under Wine repeated, kept in $work/retried;" \
  "comparison $(figure "$work" seconds)s, whole Windows part $(($(date +%s) - start))s)"

check_comparison "$work" "$inputs" "Windows comparison"

# Each build's account: how its suite ran and what its comparison found.
for pair in "win64 build/x86_64-w64-mingw32" "win32 build/i686-w64-mingw32"; do
  read -r name dir <<<"$pair"
  if [[ $name == win32 && -n ${x86_skipped:-} ]]; then
    tell_target windows-check "$name: unit suite and comparison skipped: $x86_skipped"
    continue
  fi
  differences=$(build_differences "$work" "$name")
  tell_target windows-check "$name: unit suite ran under Wine (${repeated[$dir]:-0} test runs repeated" \
    "after Wine crashed ending them); the comparison found $differences differences in" \
    "$(figure "$work" ran) inputs"
  ((differences == 0)) || fail "Windows comparison: $name: $differences differences"
done
finish windows-check
