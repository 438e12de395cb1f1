#!/usr/bin/env bash
# Installs the Debian packages that building the program needs ("program"), or building and
# testing everything needs ("all", the default); does nothing when all are present.
set -euo pipefail
what=${1:-all}
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"

install() {  # packages...: apt-get installs those not yet installed
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install cmake ninja-build g++
[[ $what == program ]] && exit 0

install clang googletest libgtest-dev libgmock-dev libbenchmark-dev libboost-dev \
  valgrind strace file man-db groff-base \
  g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user
# The package's checks: lintian, and hardening-check from devscripts.
install lintian devscripts
# Windows x64 and x86: MinGW-w64 with the POSIX thread model, run under Wine (wine64 alone
# puts no `wine` command on the path).
install g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64
# Names that carry a compiler version, derived from the compilers installed above so that they
# hold in the next Debian release too: clang's sanitizer and libFuzzer runtime, and GCC's 32-bit
# multilib (not the g++-multilib metapackage, which Debian's cross compilers conflict with).
install "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev" \
  "g++-$(g++ -dumpversion | cut -d. -f1)-multilib"
# Wine's 32-bit half, for the x86 sphere.exe, only where the kernel runs 32-bit programs: the
# 32-bit loader from libc6-i386 (brought by the multilib above) starts exactly there. Build
# trees remake a Wine prefix that was made without it.
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  install wine32:i386
fi
