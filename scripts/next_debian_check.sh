#!/usr/bin/env bash
# Builds and tests the project on the next Debian release (13, trixie): makes a chroot of it
# with mmdebstrap, from the archive apt uses on this machine, with what the release build and
# its suite need; copies the working tree's tracked files in; configures an optimised build
# with warnings as errors, builds it and runs its suite. Ends with one line: passed or failed,
# the versions of the tools that matter, and the failed tests by name. A warning from CMake
# fails the check too: the next CMake's warnings are what this check is for.
#
# Needs root. The chroot is kept in build/next-debian/root and reused while the package list
# below is the one it was made with; `rm -rf build/next-debian` makes the next run remake it.
# Not part of scripts/test.sh: it takes minutes and the network.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
  echo "next_debian_check: needs root (mmdebstrap, chroot and mounts)" >&2
  exit 1
fi
suite=trixie
packages=(g++ cmake ninja-build googletest libgtest-dev libgmock-dev libboost-dev libbenchmark-dev
  valgrind strace file man-db groff-base lintian devscripts gdb)
start=$(date +%s)
work=$PWD/build/next-debian
root=$work/root
log=$work/log

if ! dpkg-query -W -f='${Status}' mmdebstrap 2>/dev/null | grep -q 'install ok installed'; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap
fi

# The Debian archive apt uses here: the URI of the source that carries this release's own
# suite (not its -updates or -security).
mirror() {
  local codename deb822="" one_line="" file uris
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] && deb822+=$(cat "$file")$'\n\n'
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] && one_line+=$(cat "$file")$'\n'
  done
  uris=$(
    awk -v suite="$codename" '
      BEGIN {RS = ""}
      {
        uri = ""; found = 0
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^URIs:/) {split(lines[i], w, /[ \t]+/); uri = w[2]}
          if (lines[i] ~ /^Suites:/) {
            m = split(lines[i], w, /[ \t]+/)
            for (j = 2; j <= m; j++) if (w[j] == suite) found = 1
          }
        }
        if (found && uri != "") print uri
      }' <<<"$deb822"
    sed 's/\[[^]]*\]//' <<<"$one_line" | awk -v suite="$codename" '$1 == "deb" && $3 == suite {print $2}')
  echo "${uris%%$'\n'*}"
}

wanted_stamp="$suite ${packages[*]}"
if [[ ! -f $work/stamp || $(cat "$work/stamp") != "$wanted_stamp" ]]; then
  source_uri=$(mirror)
  [[ -n $source_uri ]] || { echo "next_debian_check: no Debian archive found in apt's sources" >&2; exit 1; }
  # A chroot left by a failed mmdebstrap may still have its mounts: remove none of what is
  # under them.
  rm -rf --one-file-system "$root" "$work/stamp"
  mkdir -p "$work"
  echo "next_debian_check: making the $suite chroot from $source_uri"
  mmdebstrap --variant=apt --include="$(IFS=,; echo "${packages[*]}")" "$suite" "$root" "$source_uri"
  echo "$wanted_stamp" >"$work/stamp"
fi

rm -rf "$root/sphere"
mkdir -p "$root/sphere"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$root/sphere"

# The build and the suite run in a mount namespace of their own: /proc and /dev are mounted
# there only, and go with it when it ends, however the run ends; nothing stays mounted under
# build/ for a later rm -rf to descend into.
status=0
unshare --mount --propagation private -- bash -c '
  set -euo pipefail
  root=$1
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    bash -c "
      set -euo pipefail
      cd /sphere
      cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPHERE_WERROR=ON
      cmake --build build -j 2
      ctest --test-dir build -j 2 --output-on-failure"
' bash "$root" 2>&1 | tee "$log" || status=$?

in_root() { chroot "$root" "$@"; }
versions="Debian $(cat "$root/etc/debian_version"), GCC $(in_root g++ -dumpfullversion)"
versions+=", CMake $(in_root cmake --version | sed -n '1s/^cmake version //p')"
for p in googletest:GoogleTest lintian:lintian groff-base:groff; do
  versions+=", ${p#*:} $(in_root dpkg-query -W -f='${Version}' "${p%%:*}")"
done

problems=()
if grep -q '^CMake [A-Za-z ]*Warning' "$log"; then
  problems+=("CMake warned ($(grep -c '^CMake [A-Za-z ]*Warning' "$log") times)")
fi
failed_tests=$(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$log" | tr '\n' ' ')
if [[ -n $failed_tests ]]; then
  problems+=("failed tests: ${failed_tests% }")
elif ((status)); then
  problems+=("the build or the suite ended with status $status")
fi
summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
elapsed="$(($(date +%s) - start))s; log in ${log#"$PWD"/}"
if ((${#problems[@]})); then
  echo "next-debian: failed on $versions: $(IFS=';'; echo "${problems[*]}" | sed 's/;/; /g') ($elapsed)"
  exit 1
fi
echo "next-debian: passed on $versions: $summary ($elapsed)"
