#!/usr/bin/env bash
# Installs the Debian packages that building the program needs ("program"), or building and
# testing everything needs ("all", the default); does nothing when all are present. Without
# root and without sudo it installs nothing: it lists what is missing, gives the command
# that installs it, and ends with status 1.
set -euo pipefail
what=${1:-all}

# The major version of a compiler: the installed one's, else the one its package would bring.
major_version() {  # command, package
  if command -v "$1" >/dev/null; then
    "$1" -dumpversion | cut -d. -f1
  else
    apt-cache depends "$2" 2>/dev/null | sed -n "s/^ *Depends: $2-\([0-9][0-9]*\)$/\1/p" | head -n 1
  fi
}

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  as_root=(none)
fi

wanted=(cmake ninja-build g++)
if [[ $what != program ]]; then
  wanted+=(clang googletest libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
    valgrind strace file man-db groff-base gdb
    qemu-user)
  # The coverage report (scripts/coverage.sh).
  wanted+=(gcovr)
  # The Linux cross compilers: every other CPU Debian releases for, riscv64, and the ports
  # Debian 12 cross-compiles for.
  wanted+=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-arm-linux-gnueabi
    g++-powerpc64le-linux-gnu g++-mipsel-linux-gnu g++-mips64el-linux-gnuabi64
    g++-riscv64-linux-gnu g++-s390x-linux-gnu
    g++-powerpc-linux-gnu g++-powerpc64-linux-gnu g++-sparc64-linux-gnu g++-m68k-linux-gnu
    g++-hppa-linux-gnu g++-alpha-linux-gnu g++-sh4-linux-gnu g++-mips-linux-gnu)
  # The package's checks: lintian, and hardening-check from devscripts.
  wanted+=(lintian devscripts)
  # Windows x64 and x86: MinGW-w64 with the POSIX thread model, run under Wine (wine64 alone
  # puts no `wine` command on the path).
  wanted+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64)
  # Names that carry a compiler version, derived from the compilers so that they hold in the
  # next Debian release too: clang's sanitizer and libFuzzer runtime, and GCC's 32-bit
  # multilib (not the g++-multilib metapackage, which Debian's cross compilers conflict with).
  # Where neither the compiler nor apt's lists know the version (lists never fetched, as in a
  # fresh container), the lists are fetched first.
  if [[ -z $(major_version clang clang) || -z $(major_version g++ g++) ]]; then
    if [[ ${as_root[*]} == none ]]; then
      echo "install_deps: apt's package lists are empty; as root, run apt-get update, then this again" >&2
      exit 1
    fi
    "${as_root[@]}" apt-get update -qq
  fi
  wanted+=("libclang-rt-$(major_version clang clang)-dev" "g++-$(major_version g++ g++)-multilib")
  # Wine's 32-bit half, for the x86 sphere.exe, only where the kernel runs 32-bit programs:
  # the 32-bit loader from libc6-i386 (brought by the multilib above) starts exactly there.
  # Build trees remake a Wine prefix that was made without it.
  if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    wanted+=(wine32:i386)
  fi
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

steps=()
if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  steps+=("dpkg --add-architecture i386")
fi
steps+=("apt-get update -qq"
  "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ${missing[*]}")

if [[ ${as_root[*]} == none ]]; then
  echo "install_deps: these Debian packages are missing: ${missing[*]}" >&2
  echo "install_deps: as root, install them with:" >&2
  (IFS='&'; echo "  ${steps[*]}" | sed 's/&/ \&\& /g') >&2
  exit 1
fi
for step in "${steps[@]}"; do
  # shellcheck disable=SC2086  # each step is a command line of several words
  "${as_root[@]}" env $step
done
