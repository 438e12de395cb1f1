#!/usr/bin/env bash
# A whole run (radius 2, file to file) of sphere against a C program doing the same with
# scanf and printf: instructions under callgrind, system calls under strace, and the
# heap allocations of sphere.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target sphere >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/scanf_sphere" tests/bench/scanf_sphere.c
printf '2\n' >"$work/in"

instructions() {  # program -> total instructions of one run
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$1" <"$work/in" >"$work/out" 2>"$work/cg.log"
  sed -n 's/^summary: //p' "$work/cg.out"
}
syscalls() {  # program -> number of system calls of one run
  strace -f -c -o "$work/sc.txt" "$1" <"$work/in" >"$work/out"
  awk '$NF == "total" {print $(NF-2)}' "$work/sc.txt"
}

sphere=build/release/dialogue/sphere
peer="$work/scanf_sphere"
si=$(instructions "$sphere"); pi=$(instructions "$peer")
ss=$(syscalls "$sphere"); ps=$(syscalls "$peer")
printf '%-14s %14s %10s\n' program instructions syscalls
printf '%-14s %14s %10s\n' sphere "$si" "$ss" scanf_sphere "$pi" "$ps"
awk -v a="$si" -v b="$pi" 'BEGIN {printf "instruction ratio sphere/scanf_sphere: %.3f\n", a / b}'
valgrind --tool=memcheck "$sphere" <"$work/in" 2>&1 >/dev/null | grep 'total heap usage' | sed 's/^==[0-9]*== */sphere heap: /'
