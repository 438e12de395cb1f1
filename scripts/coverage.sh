#!/usr/bin/env bash
# Coverage of the product code by the native suite: builds build/coverage with GCC's
# counters (SPHERE_COVERAGE, unoptimised), runs every test, the children they start
# included, and prints the line and branch coverage of fpu/, platform/, console/, errors/
# and dialogue/ per folder and per file, with the lines not run and the lines whose
# branches were not all taken. The branches gcov marks as the compiler's for exceptions
# alone are left out; gcov marks them only in code that ran, so those of a template's copy
# that never ran, and of a clean-up that never ran, stay. Tests, test support, fuzz
# targets and benchmarks are not counted, nor platform/windows/, which this build does
# not compile, nor the writing of the counters itself (platform/coverage_counters.h),
# whose lines after the writing count nowhere. A child that runs in a chroot or under a
# file-size limit of 0 cannot write its counters: what only such a run takes shows as not
# taken. The report line by line goes to build/coverage/coverage/index.html. Not part of
# the test command.
#
#   scripts/coverage.sh
#
# Ends with status 1 when a test failed (the report still comes).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
tree=build/coverage report=build/coverage/coverage
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPHERE_COVERAGE=ON -DSPHERE_WERROR=ON >/dev/null
cmake --build "$tree"
# Counters of an earlier run would add to this one's.
find "$tree" -name '*.gcda' -delete
ctest_jobs=()
[[ -n ${CTEST_PARALLEL_LEVEL:-} ]] || ctest_jobs=(-j "$(nproc)")
tests_passed=true
ctest --test-dir "$tree" --output-on-failure "${ctest_jobs[@]}" || tests_passed=false

rm -rf "$report"
mkdir -p "$report"
gcovr --root . --object-directory "$tree" -j "$(nproc)" \
  --filter '(fpu|platform|console|errors|dialogue)/' \
  --exclude '.*_(test|fuzz|benchmark)\.cc$' --exclude '.*_testing\.(cc|h)$' --exclude 'platform/windows/' \
  --exclude 'platform/coverage_counters\.h$' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json "$report/lines.json" --json-summary "$report/summary.json" --html-details "$report/index.html" "$tree"

python3 - "$report/summary.json" "$report/lines.json" <<'END'
import collections, json, sys

# gcovr's own counts per file; the lines it counts, from the line-by-line data.
summary = {f["filename"]: f for f in json.load(open(sys.argv[1]))["files"]}
lines = {f["file"]: [l for l in f["lines"] if not l["gcovr/noncode"] and not l["gcovr/excluded"]]
         for f in json.load(open(sys.argv[2]))["files"]}

def ranges(numbers):
    spans = []
    for n in numbers:
        if spans and spans[-1][1] == n - 1:
            spans[-1][1] = n
        else:
            spans.append([n, n])
    return ",".join(str(a) if a == b else f"{a}-{b}" for a, b in spans)

def missing(name):
    not_run = [l["line_number"] for l in lines[name] if l["count"] == 0]
    not_both = [l["line_number"] for l in lines[name] if l["count"] and any(b["count"] == 0 for b in l["branches"])]
    return "; ".join(x for x in (ranges(not_run), not_both and "branches " + ranges(not_both)) if x)

def cells(c):
    def one(done, total):
        return f"{done:>5}/{total:<5} " + (f"{100.0 * done / total:5.1f}%" if total else "    --")
    return f"{one(c[0], c[1])}  {one(c[2], c[3])}"

keys = ("line_covered", "line_total", "branch_covered", "branch_total")
folders = collections.defaultdict(lambda: [0, 0, 0, 0])
for name, f in summary.items():
    for folder in (name.split("/")[0] + "/", "total"):
        for i, key in enumerate(keys):
            folders[folder][i] += f[key]

width = max(len(name) for name in summary)
head = f"{'lines':^18}  {'branches':^18}"
print("\nCoverage of the product code (exception-only branches left out)\n")
print(f"{'folder':{width}}  {head}")
for folder in sorted(k for k in folders if k != "total") + ["total"]:
    print(f"{folder:{width}}  {cells(folders[folder])}")
print(f"\n{'file':{width}}  {head}  lines not run; lines with a branch not taken")
for name in sorted(summary):
    print(f"{name:{width}}  {cells([summary[name][k] for k in keys])}  {missing(name)}".rstrip())
END
echo "coverage: line by line in $report/index.html"
$tests_passed || { echo "coverage: some tests failed (above); the figures count the tests that ran" >&2; exit 1; }
