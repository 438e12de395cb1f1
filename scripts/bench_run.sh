#!/usr/bin/env bash
# A whole run (radius 2, stdin and stdout regular files, empty environment) of sphere against
# a C program doing the same with scanf and printf, linked dynamically and linked the way
# sphere is: instructions under callgrind, system calls under strace. The run is under
# `env -i` because the C library's start-up cost grows with the environment.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target sphere >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sphere=build/release/dialogue/sphere

# The C program linked as sphere is: its link flags as the build gives them.
read -ra sphere_link <<<"$(sed -n '/^build dialogue\/sphere:/,/^$/s/^ *LINK_FLAGS = //p' build/release/build.ninja)"
case "$(file -b "$sphere")" in
  *static-pie*) link_name=static-pie ;;
  *statically*) link_name=static ;;
  *) link_name=dynamic ;;
esac
cc -O2 -o "$work/scanf_dynamic" tests/bench/scanf_sphere.c
cc -O2 -fPIE "${sphere_link[@]}" -o "$work/scanf_$link_name" tests/bench/scanf_sphere.c
printf '2\n' >"$work/in"

instructions() {  # program -> total instructions of one run
  env -i valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$1" <"$work/in" >"$work/out" 2>"$work/cg.log"
  sed -n 's/^summary: //p' "$work/cg.out"
}
syscalls() {  # program -> number of system calls of one run (strace lines, execve included)
  env -i strace -f -o "$work/sc.txt" "$1" <"$work/in" >"$work/out"
  grep -cv '^+++' "$work/sc.txt"
}

declare -A ir sc
for name in sphere "scanf_$link_name" scanf_dynamic; do
  program=$work/$name; [[ $name == sphere ]] && program=$(realpath "$sphere")
  ir[$name]=$(instructions "$program"); sc[$name]=$(syscalls "$program")
done
printf 'sphere is linked %s (%s)\n' "$link_name" "${sphere_link[*]}"
printf '%-20s %14s %10s\n' program instructions syscalls
for name in sphere "scanf_$link_name" scanf_dynamic; do
  printf '%-20s %14s %10s\n' "$name" "${ir[$name]}" "${sc[$name]}"
done
awk -v a="${ir[sphere]}" -v b="${ir[scanf_$link_name]}" -v n="scanf_$link_name" \
  'BEGIN {printf "instructions sphere/%s: %.3f\n", n, a / b}'
awk -v a="${sc[sphere]}" -v b="${sc[scanf_dynamic]}" \
  'BEGIN {printf "system calls sphere/scanf_dynamic: %.3f\n", a / b}'
