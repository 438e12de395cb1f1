#!/usr/bin/env bash
# Builds the Debian package as the README says (cpack -G DEB) and checks it: its control
# fields and file list, lintian with no error and no warning, the license as the DEP-5
# copyright file, the changelog and manual page compressed with gzip -9n, and the program
# stripped, with its debug information kept in the build tree, found by its build ID.
# Usage: package_test.sh <build dir> <expected architecture> <expected version> <source dir>
set -euo pipefail
build=$1 architecture=$2 version=$3 source=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
package=$out/sphere_${version}_${architecture}.deb
[[ -f $package ]] ||
  { echo "unexpected package files:"; ls "$out"; exit 1; }
failed=0
field() {  # name, expected value
  local actual
  actual=$(dpkg-deb -f "$package" "$1")
  if [[ "$actual" != "$2" ]]; then echo "$1: '$actual', expected '$2'"; failed=1; fi
}
field Package sphere
field Version "$version"
field Architecture "$architecture"
field Maintainer "The sphere developers <sphere-devel@example.org>"
field Depends ""  # static: no shared library, no package needed
files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected='./usr/bin/sphere
./usr/share/doc/sphere/changelog.gz
./usr/share/doc/sphere/copyright
./usr/share/lintian/overrides/sphere
./usr/share/man/man1/sphere.1.gz'
if [[ "$files" != "$expected" ]]; then
  echo "files in the package:"; echo "$files"; failed=1
fi

# Errors and warnings fail; overrides only for the tool's false positives, in the package.
lintian_status=0
lintian_out=$(lintian --fail-on error,warning "$package" 2>/dev/null) || lintian_status=$?
echo "lintian: exit $lintian_status${lintian_out:+, }$lintian_out"
if ((lintian_status)) || grep -q '^[EW]:' <<<"$lintian_out"; then failed=1; fi

dpkg-deb -x "$package" "$out/root"
# The copyright file: the license's holder and its terms, each line indented, empty ones as " .".
expected_copyright=$(
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
  printf 'Upstream-Name: sphere\n\nFiles: *\n'
  sed -n 's/^Copyright (c) /Copyright: /p' "$source/LICENSE"
  printf 'License: Expat\n'
  sed '1,/^Copyright (c)/d' "$source/LICENSE" | sed '1{/^$/d}' | sed 's/^$/./; s/^/ /')
if [[ $(cat "$out/root/usr/share/doc/sphere/copyright") != "$expected_copyright" ]]; then
  echo "copyright file differs from LICENSE:"
  diff <(echo "$expected_copyright") "$out/root/usr/share/doc/sphere/copyright" || true
  failed=1
fi
for pair in "man/sphere.1 usr/share/man/man1/sphere.1.gz" "packaging/debian/changelog usr/share/doc/sphere/changelog.gz"; do
  read -r text compressed <<<"$pair"
  cmp -s <(gzip -9n -c "$source/$text") "$out/root/$compressed" ||
    { echo "$compressed is not $text compressed with gzip -9n"; failed=1; }
done
changelog=$(zcat "$out/root/usr/share/doc/sphere/changelog.gz")
grep -qF "sphere ($version) " <<<"${changelog%%$'\n'*}" ||
  { echo "the changelog's newest entry is not version $version"; failed=1; }

program=$out/root/usr/bin/sphere
sections=$(readelf -SW "$program")  # whole, then searched: no pipe cut short under pipefail
if grep -qE '\.(symtab|debug_info)' <<<"$sections"; then
  echo "the packaged program is not stripped"; failed=1
fi
build_id=$(readelf -nW "$program" | sed -n 's/.*Build ID: //p')
debug_file=$build/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
if [[ -z $build_id || ! -f $debug_file ]]; then
  echo "no debug information for build ID '$build_id' under $build/debug"; failed=1
else
  debug_sections=$(readelf -SW "$debug_file")
  grep -q '\.debug_info' <<<"$debug_sections" ||
    { echo "$debug_file holds no debug information"; failed=1; }
fi
exit $failed
