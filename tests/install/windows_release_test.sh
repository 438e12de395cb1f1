#!/usr/bin/env bash
# windows_release_test.sh BUILD_DIR OBJDUMP REQUIRED_FLAGS: the Windows release of a build
# tree. Its zip holds sphere.exe, the text on how to run it and the license, nothing else;
# sphere.exe's PE header has every bit of REQUIRED_FLAGS in DllCharacteristics: DEP
# (NX_COMPAT, 0x100), ASLR (DYNAMIC_BASE, 0x40) and, for x64, high-entropy addresses
# (HIGH_ENTROPY_VA, 0x20).
set -euo pipefail
build=$1 objdump=$2 required=$3
status=0
zip=$(cd "$build" && cpack -G ZIP 2>&1 | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
listing=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
echo "$(basename "$zip") holds: $listing"
if [[ $listing != "LICENSE.txt README.txt sphere.exe " ]]; then
  echo "the zip must hold LICENSE.txt, README.txt and sphere.exe alone"
  status=1
fi
flags=$("$objdump" -p "$build/dialogue/sphere.exe" | sed -n 's/^DllCharacteristics[[:space:]]*//p')
echo "sphere.exe DllCharacteristics ${flags:-missing}, needs $required"
if ! [[ $flags =~ ^[0-9a-fA-F]+$ ]] || (((0x$flags & required) != required)); then
  echo "sphere.exe lacks a required DllCharacteristics bit"
  status=1
fi
exit "$status"
