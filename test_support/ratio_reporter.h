// The benchmarks' console table, followed by the speed ratios of chosen pairs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace sphere::test {

// Two benchmarks of the same work: ours, and what it is measured against.
struct BenchmarkPair {
  std::string ours;
  std::string theirs;
};

// Shows the usual table and keeps each benchmark's CPU time per iteration (CPU time,
// since the machine may be shared; the median when a benchmark is repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Records the runs, then shows them.
  void ReportRuns(const std::vector<Run>& runs) override;
  // One line per pair that ran: both times and how many times slower ours is.
  void PrintRatios(const std::vector<BenchmarkPair>& pairs) const;

 private:
  std::map<std::string, double> nanoseconds_;  // by benchmark name
};

// Runs the benchmarks the command line selects, then prints the ratios of pairs.
int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchmarkPair>& pairs);

}  // namespace sphere::test
