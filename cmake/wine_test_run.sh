#!/usr/bin/env bash
# wine_test_run.sh PREFIX PROGRAM.exe ARGS...: runs a test program through wine_run.sh, and
# runs it again, at most twice, when Wine itself crashed as the process ended.
#
# Now and then (in a few of a hundred runs of the x86 suite on a loaded machine here)
# 32-bit Wine's own code faults while it ends a process's threads, after the program has
# written all it had to: the process dies of SIGSEGV, and its exit code is lost. A fault
# in the program itself never looks like that: it is an exception, and it ends the
# process with its code. A test program ends with 0 or 1, so 139 (128 + SIGSEGV) is such
# a death. Each repeat is said on standard error and kept, with what the crashed run
# wrote, in wine-repeats.log beside the prefix, where scripts/test.sh counts them.
set -uo pipefail
here=$(dirname "$0")
log="$(dirname "$1")/wine-repeats.log"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
kWineCrashed=139
for attempt in 1 2 3; do
  "$here/wine_run.sh" "$@" >"$out" 2>"$err"
  status=$?
  ((status == kWineCrashed && attempt < 3)) || break
  {
    flock 1  # tests run in parallel: one entry at a time
    echo "== $(date -u +%FT%TZ) ${*:2}: Wine crashed ending it (SIGSEGV), run $attempt of 3"
    cat "$out" "$err"
  } >>"$log"
  echo "wine_test_run.sh: Wine crashed ending ${2##*/} (SIGSEGV); repeated, see $log" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
