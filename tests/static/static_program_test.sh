#!/usr/bin/env bash
# The program is one self-contained file: no program interpreter and no shared library in
# its headers, and it runs a whole dialogue where nothing else exists. Natively that is a
# chroot holding only the program, where with no /proc an error report still names it; a
# cross build's program runs under its emulator with no root for the target's libraries.
# Exit status 77: the chroot is not permitted here.
# Usage: static_program_test.sh PROGRAM [EMULATOR]
set -euo pipefail
program=$1
emulator=${2:-}

headers=$(readelf -lW "$program")
if grep -q 'INTERP' <<<"$headers"; then
  echo "$program names a program interpreter"; exit 1
fi
if readelf -dW "$program" | grep -q '(NEEDED)'; then
  echo "$program needs shared libraries:"; readelf -dW "$program" | grep '(NEEDED)'; exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '2\n' >"$work/in"
printf 'zadejte r:polomer:   2.00\r\nobjem je:  33.51\r\npovrch je  50.27\r\n' >"$work/expected"
if [[ -n $emulator ]]; then
  "$emulator" "$program" <"$work/in" >"$work/out"
else
  mkdir "$work/root"
  cp "$program" "$work/root/sphere"
  if ! chroot "$work/root" /sphere <"$work/in" >"$work/out" 2>"$work/err"; then
    if [[ $(id -u) -ne 0 ]] || grep -q 'Operation not permitted' "$work/err"; then
      echo "chroot not permitted: $(cat "$work/err")"; exit 77
    fi
    cat "$work/err"; exit 1
  fi
  # No /proc there: the report still names the program as it was started.
  printf 'abc\n' >"$work/abc"
  status=0
  chroot "$work/root" /sphere <"$work/abc" >/dev/null 2>"$work/report" || status=$?
  if [[ $status -ne 1 ]] || ! LC_ALL=C grep -Eq $'^Exception EInOutError in module sphere at [0-9A-F]{8}\\.\r$' "$work/report"; then
    echo "in the chroot, for abc: exit status $status and"; cat -A "$work/report"; exit 1
  fi
fi
cmp "$work/expected" "$work/out"
echo "static and self-contained: $program"
