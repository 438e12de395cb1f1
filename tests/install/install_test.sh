#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program.
# Usage: install_test.sh <build dir> [emulator words...]
set -euo pipefail
build=$1; shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/sphere" || { echo "no $prefix/bin/sphere"; exit 1; }
test -f "$prefix/share/man/man1/sphere.1.gz" || { echo "no manual page"; exit 1; }
expected=$'zadejte r:polomer:   2.00\r\nobjem je:  33.51\r\npovrch je  50.27\r\n'
status=0
actual=$(printf '2\n' | "$@" "$prefix/bin/sphere"; echo x) || status=$?
actual=${actual%x}
if [[ $status -ne 0 || "$actual" != "$expected" ]]; then
  echo "installed program: exit $status, wrote:"; printf '%s' "$actual" | od -c | head
  exit 1
fi
echo "installed and ran $prefix/bin/sphere"
