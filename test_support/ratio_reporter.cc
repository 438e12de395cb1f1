/*
 * Runs the benchmarks through a console reporter that also stores their times in a map;
 * PrintRatios reads that map, so it comes after the run.
 */
#include "test_support/ratio_reporter.h"

#include <cstdio>

namespace sphere::test {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Aggregates share the benchmark's key, so a mean or deviation stored here could overwrite the
    // median.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
    nanoseconds_[run.run_name.function_name] = run.GetAdjustedCPUTime();
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::PrintRatios(const std::vector<BenchmarkPair>& pairs) const {
  for (const BenchmarkPair& pair : pairs) {
    const auto ours = nanoseconds_.find(pair.ours);
    const auto theirs = nanoseconds_.find(pair.theirs);
    // A command-line filter can leave one side of a pair without a time.
    if (ours == nanoseconds_.end() || theirs == nanoseconds_.end()) continue;
    // 30 ns against 20 ns prints ratio 1.50.
    std::printf("%-26s %10.2f ns, %-24s %10.2f ns, ratio %.2f\n", pair.ours.c_str(), ours->second,
                pair.theirs.c_str(), theirs->second, ours->second / theirs->second);
  }
}

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchmarkPair>& pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.PrintRatios(pairs);
  return 0;
}

}  // namespace sphere::test
