# shellcheck shell=bash
# The comparison of the native `sphere` with other builds, sourced by scripts/cross_check.sh
# and scripts/windows_check.sh: generated radius inputs, each run by every build in shards,
# stdout, exit code and masked stderr compared byte for byte with the native run, and the
# thresholds that show the inputs reached both the normal end and the error report.
# Everything a function needs comes in as arguments; the comparison's figures go to one
# file, WORK/figures, which check_comparison reads.

# A comparison of runs that all fail alike proves nothing: at least 1 input in
# kMinNormalShare must end normally, and 1 in kMinReportedShare with a reported error.
kMinNormalShare=5
kMinReportedShare=10

# The emulator a build's toolchain chose, as words of a command line; empty when none.
emulator_of() {  # build directory
  sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt" | tr ';' ' '
}

# The native program and the input generator, in build/release.
build_native() {  # parallel jobs
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "$1" --target sphere radius_inputs
}

# A fresh work directory with COUNT inputs.
make_inputs() {  # work directory, count
  rm -rf "$1"
  mkdir -p "$1/inputs" "$1/differences"
  build/release/tests/radius_inputs "$2" "$1/inputs"
}

# Runs one program on one input; leaves PREFIX.out, PREFIX.raw (stderr) and PREFIX.code.
run_one() {  # command line, input file, output prefix
  local code=0
  # shellcheck disable=SC2086  # the command line has several words
  timeout 60 $1 <"$2" >"$3.out" 2>"$3.raw" || code=$?
  echo "$code" >"$3.code"
}

# Runs every input of one shard on every build; appends a line per difference to the
# shard's log and keeps an input with differences and all its runs. The caller's
# functions: MASK BUILD PREFIX writes PREFIX.err from PREFIX.raw, the report's first line
# masked where builds may differ; CHECK BUILD INPUT PREFIX NAME SHARD may repeat a run and
# prints a line for each difference of its own that the run shows.
compare_shard() {  # work, shard, shard count, mask function, check function, name=command...
  local work=$1 shard=$2 count=$3 mask=$4 check=$5 i=0 input name dir entry build kind
  shift 5
  : >"$work/differences-$shard.log"
  : >"$work/outcomes-$shard.log"
  for input in "$work"/inputs/*.in; do
    if ((i++ % count != shard)); then continue; fi
    name=$(basename "$input" .in)
    dir="$work/run-$shard"
    rm -rf "$dir"
    mkdir -p "$dir"
    for entry in "$@"; do
      build=${entry%%=*}
      run_one "${entry#*=}" "$input" "$dir/$build"
      "$check" "$build" "$input" "$dir/$build" "$name" "$shard" | sed "s/^/$name: $build /" \
        >>"$work/differences-$shard.log"
      "$mask" "$build" "$dir/$build"
      if [[ $build != native ]]; then
        for kind in out code err; do
          if ! cmp -s "$dir/native.$kind" "$dir/$build.$kind"; then
            echo "$name: $build $kind differs" >>"$work/differences-$shard.log"
          fi
        done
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

# Runs the builds on all inputs in SHARDS shards at once, the first build (named native)
# being the reference; prints the first 50 differences and writes WORK/figures: seconds,
# ran, differences, normal, reported, first (the first difference's line, empty if none).
compare_all() {  # work, shards, mask function, check function, name=command...
  local work=$1 shards=$2 start s
  shift 2
  start=$(date +%s)
  for ((s = 0; s < shards; s++)); do compare_shard "$work" "$s" "$shards" "$@" & done
  wait
  cat "$work"/differences-*.log | sed -n 1,50p  # reads all: no SIGPIPE under pipefail
  {
    echo "seconds=$(($(date +%s) - start))"
    echo "ran=$(cat "$work"/outcomes-*.log | wc -l)"
    echo "differences=$(cat "$work"/differences-*.log | wc -l)"
    echo "normal=$(awk '$2 == 0' "$work"/outcomes-*.log | wc -l)"
    echo "reported=$(awk '$2 == 1 && $3 == "Exception_"' "$work"/outcomes-*.log | wc -l)"
    echo "first=$(sort "$work"/differences-*.log | sed -n 1p)"
  } >"$work/figures"
}

# One figure of a comparison.
figure() {  # work, name
  sed -n "s/^$2=//p" "$1/figures"
}

# How many differences the comparison found in one build's runs.
build_differences() {  # work, build name
  cat "$1"/differences-*.log | awk -v build="$2" '$2 == build' | wc -l
}

# Records as failures what the comparison's figures fall short of.
check_comparison() {  # work, inputs generated, the failures' prefix
  local work=$1 inputs=$2 ran differences normal reported
  ran=$(figure "$work" ran) differences=$(figure "$work" differences)
  normal=$(figure "$work" normal) reported=$(figure "$work" reported)
  ((ran == inputs)) || fail "$3: only $ran of $inputs inputs ran"
  ((differences == 0)) ||
    fail "$3: $differences differences, the first: $(figure "$work" first); kept in $work/differences"
  ((normal * kMinNormalShare >= inputs)) || fail "$3: only $normal normal ends"
  ((reported * kMinReportedShare >= inputs)) || fail "$3: only $reported reported errors"
}
