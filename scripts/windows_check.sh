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
scripts/install_deps.sh
jobs=$(nproc)
inputs=${1:-600}
failures=()
start=$(date +%s)

build() {  # target, build targets...
  local dir="build/$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$(basename "$dir").cmake"
  cmake --build "$dir" -j "$jobs" "$@"
}

build x86_64-w64-mingw32
ctest --test-dir build/x86_64-w64-mingw32 -j "$jobs" --output-on-failure || failures+=("x64 unit tests")
# The release zip: sphere.exe, the text on how to run it and the license, nothing else.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/x86_64-w64-mingw32/CMakeCache.txt)
zip_listing=$(cd build/x86_64-w64-mingw32 && cpack -G ZIP >/dev/null &&
  cmake -E tar tf "sphere-$version-win64.zip" | sort | tr '\n' ' ')
[[ $zip_listing == "LICENSE.txt README.txt sphere.exe " ]] || failures+=("the zip holds: $zip_listing")

# The x86 program always; its test programs only where they can run.
build i686-w64-mingw32 --target sphere
# A 32-bit Windows program starts only where Wine has its 32-bit half; the probe's own
# exit status says so (sphere.exe's 1 would also be its error status).
probe=build/i686-w64-mingw32/start_probe.exe
i686-w64-mingw32-g++-posix -static tests/windows/start_probe.cc -o "$probe"
emulator32=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' build/i686-w64-mingw32/CMakeCache.txt | tr ';' ' ')
probe_status=0
# shellcheck disable=SC2086  # the emulator is a command line of several words
$emulator32 "$probe" >/dev/null 2>&1 || probe_status=$?
windows=(win64)
if ((probe_status == 42)); then
  cmake --build build/i686-w64-mingw32 -j "$jobs"
  ctest --test-dir build/i686-w64-mingw32 -j "$jobs" --output-on-failure || failures+=("x86 unit tests")
  windows+=(win32)
else
  echo "windows-check: x86 unit tests and comparison skipped: this host does not start 32-bit" \
    "Windows programs (the probe ended with $probe_status, not 42)"
fi

# Both .exe files with DEP (NX_COMPAT, 0x100) and ASLR (DYNAMIC_BASE, 0x40), and the x64 one
# with high-entropy addresses (HIGH_ENTROPY_VA, 0x20), from the PE header.
for pair in "x86_64-w64-mingw32 0x160" "i686-w64-mingw32 0x140"; do
  read -r triple required <<<"$pair"
  header=$("$triple-objdump" -p "build/$triple/dialogue/sphere.exe")
  flags=$(sed -n 's/^DllCharacteristics[[:space:]]*//p' <<<"$header")
  echo "windows-check: $triple sphere.exe DllCharacteristics ${flags:-missing}"
  [[ $flags =~ ^[0-9a-fA-F]+$ ]] && (((0x$flags & required) == required)) ||
    failures+=("$triple sphere.exe DllCharacteristics ${flags:-missing}, needs $required")
done

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs" --target sphere

work=build/windows-check
rm -rf "$work"
mkdir -p "$work/inputs" "$work/differences"
c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror tests/cross/radius_inputs.cc -o "$work/radius_inputs"
"$work/radius_inputs" "$inputs" "$work/inputs"

emulator64=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' build/x86_64-w64-mingw32/CMakeCache.txt | tr ';' ' ')
declare -A launcher=([native]=build/release/dialogue/sphere
  [win64]="$emulator64 build/x86_64-w64-mingw32/dialogue/sphere.exe"
  [win32]="$emulator32 build/i686-w64-mingw32/dialogue/sphere.exe")
declare -A module=([native]=sphere [win64]=sphere.exe [win32]=sphere.exe)

# Runs one build on one input; leaves NAME.out, NAME.err (module and offset masked) and
# NAME.code; a report naming another module is a difference of its own.
run_one() {  # build, input file, output prefix
  local code=0
  # shellcheck disable=SC2086  # the launcher is a command line of several words
  timeout 60 ${launcher[$1]} <"$2" >"$3.out" 2>"$3.raw" || code=$?
  echo "$code" >"$3.code"
  if [[ -s "$3.raw" ]] && ! head -n 1 "$3.raw" | grep -q " in module ${module[$1]} at "; then
    echo "module name" >"$3.module"
  fi
  LC_ALL=C sed -E '1s/ in module [^ ]+ at [0-9A-F]{8}\./ in module # at ########./' "$3.raw" >"$3.err"
}

compare_shard() {  # shard number, shard count
  local shard=$1 count=$2 i=0 input name dir kind retry win
  : >"$work/differences-$shard.log"
  : >"$work/retried-$shard.log"
  for input in "$work"/inputs/*.in; do
    if ((i++ % count != shard)); then continue; fi
    name=$(basename "$input" .in)
    dir="$work/run-$shard"
    rm -rf "$dir"
    mkdir -p "$dir"
    run_one native "$input" "$dir/native"
    [[ ! -e "$dir/native.module" ]] || echo "$name: native names another module" >>"$work/differences-$shard.log"
    for win in "${windows[@]}"; do
      run_one "$win" "$input" "$dir/$win"
      # Once in a few thousand runs under Wine, sphere.exe ends with status 1 having written
      # nothing at all, not even the prompt that every run writes first into its regular
      # file, and the same run repeated behaves. Such a run is kept, counted and repeated,
      # at most twice; a third silent end is a difference like any other.
      for retry in 1 2; do
        [[ -s "$dir/native.out" && ! -s "$dir/$win.out" && ! -s "$dir/$win.raw" ]] || break
        mkdir -p "$work/retried/$name-$win-$retry"
        cp "$input" "$dir/$win".* "$work/retried/$name-$win-$retry/"
        echo "$name $win" >>"$work/retried-$shard.log"
        run_one "$win" "$input" "$dir/$win"
      done
      for kind in out code err; do
        if ! cmp -s "$dir/native.$kind" "$dir/$win.$kind"; then
          echo "$name: $win $kind differs" >>"$work/differences-$shard.log"
        fi
      done
      [[ ! -e "$dir/$win.module" ]] || echo "$name: $win names another module" >>"$work/differences-$shard.log"
    done
    if grep -q "^$name:" "$work/differences-$shard.log"; then
      mkdir -p "$work/differences/$name"
      cp "$input" "$dir"/* "$work/differences/$name/"
    fi
    echo "$name $(cat "$dir/native.code") $(head -c 10 "$dir/native.err" | tr -c 'A-Za-z' '_')" \
      >>"$work/outcomes-$shard.log"
  done
}

compare_start=$(date +%s)
for ((s = 0; s < jobs; s++)); do compare_shard "$s" "$jobs" & done
wait
compare_seconds=$(($(date +%s) - compare_start))

differences=$(cat "$work"/differences-*.log | wc -l)
cat "$work"/differences-*.log | sed -n 1,50p
normal=$(cat "$work"/outcomes-*.log | awk '$2 == 0' | wc -l)
reported=$(cat "$work"/outcomes-*.log | awk '$2 == 1 && $3 == "Exception_"' | wc -l)
ran=$(cat "$work"/outcomes-*.log | wc -l)
retried=$(cat "$work"/retried-*.log | wc -l)
echo "windows-check: $ran inputs to ${windows[*]}, $differences differences ($normal normal ends, $reported reported errors;" \
  "$retried silent runs under Wine repeated, kept in $work/retried;" \
  "comparison ${compare_seconds}s, whole Windows part $(($(date +%s) - start))s)"

((ran == inputs)) || failures+=("only $ran of $inputs inputs ran")
((differences == 0)) || failures+=("$differences differences, kept in $work/differences")
((normal * 5 >= inputs)) || failures+=("only $normal normal ends")
((reported * 10 >= inputs)) || failures+=("only $reported reported errors")
if ((${#failures[@]})); then
  echo "windows-check: failed: ${failures[*]}"
  exit 1
fi
