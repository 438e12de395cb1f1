# shellcheck shell=bash
# shellcheck disable=SC2154  # jobs, inputs, work, launcher, compared: set by the sourcing script
# The comparison of the native `sphere` with other builds, sourced by scripts/cross_check.sh
# and scripts/windows_check.sh: generated radius inputs, each run by every build in shards,
# stdout, exit code and masked stderr compared byte for byte with the native run, and the
# thresholds that show the inputs reached both the normal end and the error report.
#
# The sourcing script sets:
#   jobs       the number of shards run at once
#   inputs     how many inputs to generate
#   work       the directory of the inputs, the runs and the differences
#   failures   an array that the checks append to
#   launcher   an associative array: build name -> command line that runs its program
#                (a build of the name "native" is the reference)
#   compared   an array of the build names compared with the native one
# and defines:
#   mask_report BUILD PREFIX        writes PREFIX.err from PREFIX.raw, the report's
#                                   first line masked where builds may differ
# and where it needs them:
#   settle_run BUILD INPUT PREFIX NAME SHARD
#                                   after a run (native too): may repeat it
#   run_differences BUILD PREFIX    prints a line for each difference of its own that one
#                                   run shows (checks no comparison with native makes)

# The emulator a build's toolchain chose, as words of a command line; empty when none.
emulator_of() {  # build directory
  sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt" | tr ';' ' '
}

# The native program and the input generator, in build/release.
build_native() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "$jobs" --target sphere radius_inputs
}

# A fresh work directory with the inputs.
make_inputs() {
  rm -rf "$work"
  mkdir -p "$work/inputs" "$work/differences"
  build/release/tests/radius_inputs "$inputs" "$work/inputs"
}

# Runs one build on one input; leaves PREFIX.out, PREFIX.raw (stderr), PREFIX.err (masked)
# and PREFIX.code.
run_one() {  # build, input file, output prefix
  local code=0
  # shellcheck disable=SC2086  # the launcher is a command line of several words
  timeout 60 ${launcher[$1]} <"$2" >"$3.out" 2>"$3.raw" || code=$?
  echo "$code" >"$3.code"
  mask_report "$1" "$3"
}

# Runs every input of one shard on every build; appends a line per difference to the
# shard's log and keeps an input with differences and all its runs.
compare_shard() {  # shard number, shard count
  local shard=$1 count=$2 i=0 input name dir build kind
  : >"$work/differences-$shard.log"
  for input in "$work"/inputs/*.in; do
    if ((i++ % count != shard)); then continue; fi
    name=$(basename "$input" .in)
    dir="$work/run-$shard"
    rm -rf "$dir"
    mkdir -p "$dir"
    for build in native "${compared[@]}"; do
      run_one "$build" "$input" "$dir/$build"
      if declare -F settle_run >/dev/null; then
        settle_run "$build" "$input" "$dir/$build" "$name" "$shard"
      fi
      if [[ $build != native ]]; then
        for kind in out code err; do
          if ! cmp -s "$dir/native.$kind" "$dir/$build.$kind"; then
            echo "$name: $build $kind differs" >>"$work/differences-$shard.log"
          fi
        done
      fi
      if declare -F run_differences >/dev/null; then
        run_differences "$build" "$dir/$build" | sed "s/^/$name: $build /" >>"$work/differences-$shard.log"
      fi
    done
    if grep -q "^$name:" "$work/differences-$shard.log"; then
      mkdir -p "$work/differences/$name"
      cp "$input" "$dir"/* "$work/differences/$name/"
    fi
    # What the native build did, to show that the inputs reach both normal ends and reports.
    echo "$name $(cat "$dir/native.code") $(head -c 10 "$dir/native.err" | tr -c 'A-Za-z' '_')" \
      >>"$work/outcomes-$shard.log"
  done
}

# Runs all shards at once; sets compare_seconds, differences, normal, reported and ran,
# and prints the first 50 differences.
compare_all() {
  local start s
  start=$(date +%s)
  for ((s = 0; s < jobs; s++)); do compare_shard "$s" "$jobs" & done
  wait
  # shellcheck disable=SC2034  # read by the sourcing script
  compare_seconds=$(($(date +%s) - start))
  differences=$(cat "$work"/differences-*.log | wc -l)
  cat "$work"/differences-*.log | sed -n 1,50p  # reads all: no SIGPIPE under pipefail
  normal=$(cat "$work"/outcomes-*.log | awk '$2 == 0' | wc -l)
  reported=$(cat "$work"/outcomes-*.log | awk '$2 == 1 && $3 == "Exception_"' | wc -l)
  ran=$(cat "$work"/outcomes-*.log | wc -l)
}

# Appends to failures what the comparison's figures fall short of.
check_comparison() {
  ((ran == inputs)) || failures+=("only $ran of $inputs inputs ran")
  ((differences == 0)) || failures+=("$differences differences, kept in $work/differences")
  # A comparison of runs that all fail alike proves nothing: the inputs must reach both the
  # normal end and the error report in good numbers.
  ((normal * 5 >= inputs)) || failures+=("only $normal normal ends")
  ((reported * 10 >= inputs)) || failures+=("only $reported reported errors")
}

# Ends the script: status 1 with the failures listed, if any.
finish() {  # the summary lines' prefix
  if ((${#failures[@]})); then
    echo "$1: failed: ${failures[*]}"
    exit 1
  fi
}
