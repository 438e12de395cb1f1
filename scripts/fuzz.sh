#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build/fuzz and runs each for
# a bounded time on a copy of its checked-in seed corpus, so the repository stays as it is.
# Usage: scripts/fuzz.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
# Every target has a seed corpus under tests/fuzz named after it.
targets=() failed=()
for corpus_dir in tests/fuzz/*/; do targets+=("$(basename "$corpus_dir")"); done

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPHERE_FUZZ=ON -DSPHERE_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz --target "${targets[@]}"

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  cp -R "tests/fuzz/$target/." "$corpus/"
  echo "== $target: ${seconds}s on $(ls "$corpus" | wc -l) seeds"
  # Wherever its directory's CMakeLists.txt puts it.
  binary=$(find build/fuzz -type f -name "$target" -perm -u+x -print -quit)
  # A target's own flags, with their reason, in the first line of tests/fuzz/<target>.flags.
  flags=()
  if [[ -f "tests/fuzz/$target.flags" ]]; then read -ra flags < "tests/fuzz/$target.flags"; fi
  "$binary" "${flags[@]}" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$corpus" ||
    failed+=("$target found a failing input, kept as $artifacts/$target-*")
  rm -rf "$corpus"
  trap - EXIT
done
if ((${#failed[@]})); then
  printf 'fuzz: failed: %s\n' "${failed[@]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each on their seeds and found no failing input"
