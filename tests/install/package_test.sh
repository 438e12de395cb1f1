#!/usr/bin/env bash
# Builds the Debian package and checks its control fields and its file list.
# Usage: package_test.sh <build dir> <expected architecture> <expected version>
set -euo pipefail
build=$1 architecture=$2 version=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
package=$(ls "$out"/*.deb)
[[ $(basename "$package") == "sphere_${version}_${architecture}.deb" ]] ||
  { echo "unexpected package file $(basename "$package")"; exit 1; }
failed=0
field() {  # name, expected value
  local actual
  actual=$(dpkg-deb -f "$package" "$1")
  if [[ "$actual" != "$2" ]]; then echo "$1: '$actual', expected '$2'"; failed=1; fi
}
field Package sphere
field Version "$version"
field Architecture "$architecture"
field Maintainer "sphere developers"
field Depends ""  # static: no shared library, no package needed
files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected=$'./usr/bin/sphere\n./usr/share/man/man1/sphere.1'
if [[ "$files" != "$expected" ]]; then
  echo "files in the package:"; echo "$files"; failed=1
fi
exit $failed
