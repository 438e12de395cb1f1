#!/usr/bin/env bash
# wine_run.sh PREFIX PROGRAM.exe ARGS...: runs a Windows program under Wine in the given
# prefix, quietly, with its standard handles, arguments and exit code passed through.
# The prefix's wineserver is started once and stays for a while, so that runs after the
# first do not each pay for starting it.
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineserver -p60 >/dev/null 2>&1 || true  # status 2: one is running already
exec wine "$@"
