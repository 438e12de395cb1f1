#!/usr/bin/env bash
# Reproducibility: the working tree's files copied into two directories of different names
# and built there, one after the other, under different umasks, time zones and locales,
# with the same SOURCE_DATE_EPOCH (the builder's, else the last commit's); the program and
# the package of the two builds must be the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
start=$(date +%s)
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
work=$PWD/build/reproducible
rm -rf "$work"
trees=("$work/first" "$work/a-second-tree-elsewhere")
differ=0

# build: source directory, umask, time zone, locale
build() {
  local source=$1
  mkdir -p "$source"
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$source"
  (
    umask "$2"
    export TZ=$3 LC_ALL=$4 SOURCE_DATE_EPOCH=$epoch
    cmake -S "$source" -B "$source/out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$source/out" >/dev/null
    cd "$source/out" && cpack -G DEB >/dev/null
  )
}
build "${trees[0]}" 022 UTC C
build "${trees[1]}" 002 Pacific/Chatham C.utf8

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "${trees[0]}/out/CMakeCache.txt")
architecture=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "${trees[0]}/out/CPackConfig.cmake")
for file in dialogue/sphere "sphere_${version}_$architecture.deb"; do
  if cmp "${trees[0]}/out/$file" "${trees[1]}/out/$file"; then
    echo "package-check: $file identical ($(sha256sum <"${trees[0]}/out/$file" | cut -c1-16)...)"
  else
    echo "package-check: the two builds' $file differ (kept in $work)"
    differ=1
    if [[ $file == *.deb ]]; then
      diff <(dpkg-deb -c "${trees[0]}/out/$file") <(dpkg-deb -c "${trees[1]}/out/$file") || true
    fi
  fi
done
echo "package-check: SOURCE_DATE_EPOCH $epoch; $(($(date +%s) - start))s"
((differ == 0)) || exit 1
rm -rf "$work"
