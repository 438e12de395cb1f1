// Reading and writing reals against the C library on the same tokens and values,
// with the allocations counted per iteration and the speed ratios printed at the end.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "console/real_to_text.h"
#include "console/text_to_real.h"
#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"
#include "test_support/ratio_reporter.h"

namespace {

// Counts calls of operator new in the whole program. Memory that the C library takes straight from
// malloc does not show here.
std::atomic<int64_t> allocations{0};

}  // namespace

// Counting replacements; kept out of line so that no caller sees new paired with free.
[[gnu::noinline]] void* operator new(size_t size) {
  // Relaxed order is enough, since no other data is published through the counter.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, while operator new must
  // return a non-null pointer even for size 0.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call the sized or the unsized form, so both must hand the block back to free,
// the counterpart of malloc above.
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace sphere::console {
namespace {

// Radii as a user types them.
const char* const kTokens[] = {"2", "2.5", "10", "0.5", "3.14159", "1e3", "-2", "12.75", "100", "0.001"};
// Radii, volumes and surfaces the dialogue writes.
const double kValues[] = {2,
                          33.51032163829113,
                          50.26548245743669,
                          4.188790204786391,
                          12.566370614359172,
                          113.09733552923255,
                          0.5235987755982989,
                          1256.6370614359173,
                          -33.51032163829113,
                          4188.790204786391};
// Must not exceed the length of kTokens or kValues, because the loops index both tables up to it.
constexpr int kCount = 10;

// Reports the allocations made inside the timed loop, per iteration.
class AllocationCount {
 public:
  // Takes the starting count, so an object declared just before the timed loop leaves the
  // allocations of the setup out.
  explicit AllocationCount(benchmark::State& state) : state_(state), start_(allocations.load()) {}
  ~AllocationCount() {
    // kAvgIterations divides by the number of iterations, and one iteration converts all ten
    // entries: one allocation per conversion would show as 10.
    state_.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - start_),
                                                   benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  int64_t start_;
};

void BM_TextToReal(benchmark::State& state) {
  fpu::FloatingPointSetUp();
  // TextToReal takes a length where strtold finds the end itself; the lengths are measured before
  // the loop, so strlen is not timed.
  int32_t lengths[kCount];
  for (int i = 0; i < kCount; ++i) lengths[i] = static_cast<int32_t>(std::strlen(kTokens[i]));
  AllocationCount count(state);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      // Keeps the result alive, so that the optimizer cannot drop the conversion.
      benchmark::DoNotOptimize(TextToReal(reinterpret_cast<const uint8_t*>(kTokens[i]), lengths[i]));
    }
  }
}
BENCHMARK(BM_TextToReal);

void BM_strtold(benchmark::State& state) {
  AllocationCount count(state);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(std::strtold(kTokens[i], nullptr));
  }
}
BENCHMARK(BM_strtold);

void RealToTextLoop(benchmark::State& state, int32_t width, int32_t decimals) {
  fpu::FloatingPointSetUp();
  fpu::Extended values[kCount];
  // Converted to extended ahead of the loop, which then times the formatting alone.
  for (int i = 0; i < kCount; ++i) values[i] = fpu::FromDouble(kValues[i]);
  AllocationCount count(state);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(RealToText(values[i], width, decimals));
  }
}

void SnprintfLoop(benchmark::State& state, const char* format) {
  long double values[kCount];  // the C library's extended type, for a like-for-like comparison
  for (int i = 0; i < kCount; ++i) values[i] = kValues[i];
  char text[256];
  AllocationCount count(state);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      benchmark::DoNotOptimize(std::snprintf(text, sizeof text, format, values[i]));
      // Makes the compiler treat the bytes in text as read, so that writes to the buffer are not
      // optimized away.
      benchmark::ClobberMemory();
    }
  }
}

void BM_RealToText_Fixed_7_2(benchmark::State& state) { RealToTextLoop(state, 7, 2); }
BENCHMARK(BM_RealToText_Fixed_7_2);
void BM_snprintf_Fixed_7_2(benchmark::State& state) { SnprintfLoop(state, "%7.2Lf"); }
BENCHMARK(BM_snprintf_Fixed_7_2);
// Negative decimals select exponent notation, and width 26 leaves 26 - 8 = 18 significant digits.
// The "%26.17Le" below matches that with one digit before the point and 17 after it.
void BM_RealToText_Exponent_26(benchmark::State& state) { RealToTextLoop(state, 26, -1); }
BENCHMARK(BM_RealToText_Exponent_26);
void BM_snprintf_Exponent_26(benchmark::State& state) { SnprintfLoop(state, "%26.17Le"); }
BENCHMARK(BM_snprintf_Exponent_26);

}  // namespace
}  // namespace sphere::console

int main(int argc, char** argv) {
  // Each pair holds the names under which BENCHMARK registers the functions, so renaming a
  // function means changing its string here too.
  return sphere::test::RunBenchmarksWithRatios(argc, argv,
                                               {{"BM_TextToReal", "BM_strtold"},
                                                {"BM_RealToText_Fixed_7_2", "BM_snprintf_Fixed_7_2"},
                                                {"BM_RealToText_Exponent_26", "BM_snprintf_Exponent_26"}});
}
