#!/usr/bin/env bash
# wine_run.sh PREFIX PROGRAM.exe ARGS...: runs a Windows program under Wine in the given
# prefix, quietly, with its standard handles, arguments and exit code passed through.
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The prefix's wineserver is started once and stays a while, so that later runs do not
# each pay for it. Its session's own processes (services, devices) live as long as it
# does and keep whatever handles they inherit: they are started here, away from the
# caller's pipes, which would otherwise stay open until the server ends. A prefix that
# is not there yet (a new build tree, one deleted) is made by that first start, under
# the lock, so runs started meanwhile wait until it is whole.
mkdir -p "$WINEPREFIX"
exec 9>>"$WINEPREFIX/.wine_run.lock"
flock 9
if wineserver -p60 >/dev/null 2>&1 9>&-; then  # status 2: one is running already
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&-
fi
exec 9>&-
# Wine maps its shared user data at one fixed address. With the address space randomized,
# something else sits there now and then (about once in 2,000 starts here), and Wine ends
# with status 1 before the program runs, writing "failed to map the shared user data"
# (c0000018, conflicting addresses) only where its error messages are on. Without
# randomization the layout is the same at every start, this one's and that of each process
# it starts (a death test's child), so a start that works once works every time.
if setarch -R true 2>/dev/null; then
  exec setarch -R wine "$@"
fi
exec wine "$@"
