#!/usr/bin/env bash
# readme_commands_test.sh SOURCE_DIR: the command blocks of the README's Install and Debian
# package sections, run in order as a reader runs them, from the root of a fresh copy of the
# tracked files, each command from where the one before left off. What cannot run here as
# written runs in a form that shows the same: the install goes to a temporary prefix, the
# package is unpacked into a temporary root instead of installed, and the manual page and
# the debugger run without a terminal. A command the test does not know fails it, so that
# the README cannot drift from what works.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/sphere prefix=$work/prefix root=$work/root
mkdir -p "$tree" "$root"
(cd "$source_dir" && git ls-files -z 2>/dev/null || find . -path ./build -prune -o -type f -print0) |
  (cd "$source_dir" && tar --null -T - -cf -) | tar -xf - -C "$tree"

# The indented lines of a section, up to the next heading; a line ending in \ goes on.
block() {  # heading
  awk -v heading="$1" '
    $0 == heading {inside = 1; next}
    inside && /^#/ {exit}
    inside && /^    / {line = line substr($0, 5); if (line ~ /\\$/) {sub(/\\$/, "", line); next} print line; line = ""}
  ' "$tree/README.md"
}

# The form a command runs in here; nothing for a command the test does not know.
runnable() {  # command
  local command=${1%%  #*}
  command=${command%% #*}
  case $command in
    "cmake -S "* | "cmake --build "* | "(cd build/"*" && cpack -G DEB)") echo "$command" ;;
    "cmake --install "*" --prefix /usr/local") echo "${command% /usr/local} \"$prefix\"" ;;
    "man sphere") echo "MANPATH=\"$prefix/share/man\" man -P cat sphere | grep -q zadejte" ;;
    "dpkg -i "*) echo "for deb in ${command#dpkg -i }; do dpkg-deb -x \"\$deb\" \"$root\"; done" ;;
    "gdb -iex "*" /usr/bin/sphere")
      echo "${command% /usr/bin/sphere} -batch -ex 'info line main' \"$root/usr/bin/sphere\" 2>&1 |
        tee /dev/stderr | grep -q 'of \"./dialogue/main.cc\"'" ;;
  esac
}

status=0
ran=0
for heading in "## Install" "## The Debian package"; do
  commands=$(block "$heading")
  if [[ -z $commands ]]; then
    echo "README: no commands under \"$heading\""
    status=1
  fi
  while IFS= read -r command; do
    form=$(runnable "$command")
    if [[ -z $form ]]; then
      echo "README: a command this test does not know: $command"
      status=1
      continue
    fi
    echo "+ $command"
    if ! (cd "$tree" && bash -euo pipefail -c "$form") >"$work/log" 2>&1; then
      cat "$work/log"
      echo "README: failed: $command"
      status=1
    fi
    ((++ran))
  done <<<"$commands"
done
echo "$ran commands of the README ran"
# What the install block promises is there.
for file in bin/sphere share/man/man1/sphere.1.gz share/doc/sphere/copyright share/doc/sphere/changelog.gz \
  share/lintian/overrides/sphere; do
  [[ -f $prefix/$file ]] || { echo "the install put no $file"; status=1; }
done
exit "$status"
