#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; does nothing when all are present.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  valgrind strace
  # Cross targets: 32-bit x86 and AArch64 under qemu-user. g++-12-multilib, not the
  # g++-multilib metapackage, which Debian's cross compilers conflict with.
  g++-12-multilib g++-aarch64-linux-gnu qemu-user
  # Windows x64 and x86: MinGW-w64 with the POSIX thread model, run under Wine (wine64 alone
  # puts no `wine` command on the path).
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
