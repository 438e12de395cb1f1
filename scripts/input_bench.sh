#!/usr/bin/env bash
# Long inputs: sphere against the C program (scanf, then getchar to the line end) and a bare
# loop of 128-byte reads, both linked the way sphere is. Two inputs: blanks before the radius
# (the number read skips them) and a long line after it (the wait for Enter skips it); each
# from a regular file and through a pipe. Prints the median wall time of each program and,
# up to 100 MiB, its system calls per MiB of input.
# Usage: scripts/input_bench.sh [MiB ...]   (default 1 100 1024; RUNS=5 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C  # a decimal point in $EPOCHREALTIME
sizes=("$@"); ((${#sizes[@]})) || sizes=(1 100 1024)
runs=${RUNS:-5}
scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target sphere >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peers linked as sphere is: its link flags as the build gives them.
read -ra sphere_link <<<"$(sed -n '/^build dialogue\/sphere:/,/^$/s/^ *LINK_FLAGS = //p' build/release/build.ninja)"
cp build/release/dialogue/sphere "$work/sphere"  # a rebuild during the run changes nothing
cc -O2 -fPIE "${sphere_link[@]}" -o "$work/scanf" tests/bench/scanf_sphere.c
cc -O2 -fPIE "${sphere_link[@]}" -o "$work/read_loop" tests/bench/read_loop.c
programs=(sphere scanf read_loop)

# The program on the last core, the pipe's writer on the one before it.
pin=() pin_writer=()
if command -v taskset >/dev/null; then
  last=$(($(nproc) - 1))
  pin=(taskset -c "$last") pin_writer=(taskset -c "$((last > 0 ? last - 1 : 0))")
fi

make_input() {  # kind, MiB -> file of that input
  local file=$work/$1_$2 n=$(($2 * 1048576))
  case $1 in
    blanks) { head -c "$n" /dev/zero | tr '\0' ' '; printf '2\n\n'; } >"$file" ;;
    line) { printf '2\n'; head -c "$n" /dev/zero | tr '\0' x; printf '\n'; } >"$file" ;;
  esac
  echo "$file"
}

# Seconds from the program's start to its end; only the program is timed. Through a pipe
# the writer is cat on its own core: it moves 128 KiB a write and spends the run blocked on
# the full pipe, so it neither shares the program's core nor sets the pace, alike for all.
run_once() {  # program, input file, source
  local t0 t1
  if [[ $3 == pipe ]]; then
    "${pin_writer[@]}" cat "$2" | {
      t0=$EPOCHREALTIME; "${pin[@]}" "$work/$1" >/dev/null; t1=$EPOCHREALTIME
      awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}'
    }
  else
    t0=$EPOCHREALTIME; "${pin[@]}" "$work/$1" <"$2" >/dev/null; t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}'
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }
median() { sort -g | awk '{v[NR] = $1} END {print (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2}'; }

syscalls() {  # program, input file, source -> system calls of the whole run (start-up included)
  if [[ $3 == pipe ]]; then
    cat "$2" | strace -f -c -o "$work/sc" "$work/$1" >/dev/null
  else
    strace -f -c -o "$work/sc" "$work/$1" <"$2" >/dev/null
  fi
  awk '$NF == "total" {print $4}' "$work/sc"
}

rows=()
for mib in "${sizes[@]}"; do
  for kind in blanks line; do
    input=$(make_input "$kind" "$mib")
    for source in file pipe; do
      declare -A med=() sc=()
      for p in "${programs[@]}"; do : >"$work/times_$p"; done
      for ((i = 0; i < runs; i++)); do  # the programs in turn, so that drift hits all alike
        for p in "${programs[@]}"; do run_once "$p" "$input" "$source" >>"$work/times_$p"; done
      done
      for p in "${programs[@]}"; do
        med[$p]=$(median <"$work/times_$p")
        sc[$p]=-
        ((mib > 100)) || sc[$p]=$(syscalls "$p" "$input" "$source" | awk -v m="$mib" '{printf "%.1f", $1 / m}')
      done
      rows+=("$(printf '%-7s %-5s %5s %9.4f %9.4f %9.4f %8.3f %8.3f %9s %9s %9s' \
        "$kind" "$source" "${mib}M" "${med[sphere]}" "${med[scanf]}" "${med[read_loop]}" \
        "$(ratio "${med[sphere]}" "${med[scanf]}")" "$(ratio "${med[sphere]}" "${med[read_loop]}")" \
        "${sc[sphere]}" "${sc[scanf]}" "${sc[read_loop]}")")
      echo "${rows[-1]}" >&2  # progress
    done
    rm -f "$input"
  done
done

printf 'sphere is linked as %s; the peers with -O2 -fPIE and the same\n' "${sphere_link[*]}"
printf 'median of %s runs, seconds of wall time, pinned with: %s\n' "$runs" "${pin[*]:-nothing}"
printf 'system calls per MiB: strace -f -c of one run, start-up included; not counted above 100 MiB (too slow under strace)\n'
printf '%-7s %-5s %5s %9s %9s %9s %8s %8s %9s %9s %9s\n' input from size sphere scanf read128 \
  sph/scnf sph/r128 sc/M:sph sc/M:scnf sc/M:r128
printf '%s\n' "${rows[@]}"
