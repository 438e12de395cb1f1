// The unit's operations against the host's x87 doing the same work, in one run; prints
// how many times slower the software is for each operation.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fpu/arithmetic.h"
#include "fpu/floating_point_unit.h"
#include "test_support/ratio_reporter.h"

namespace sphere::fpu {
namespace {

constexpr size_t kOperands = 1024;  // a power of two, cycled through

// Normal operands in the middle of the range: no operation here overflows or traps.
struct Operands {
  std::array<Extended, kOperands> a, b;
  Operands() {
    // The fixed seed gives the same operands on every run of a build, so ratios from separate runs
    // compare the same work.
    std::mt19937_64 random(42);
    for (size_t i = 0; i < kOperands; ++i) {
      // The unbiased exponent runs from -500 to 499, so a product or quotient stays near 2^±1000,
      // far inside the extended range, and a alone fits a double. Setting the integer bit keeps
      // each value normal.
      a[i] = MakeExtended(random() & 1, static_cast<uint16_t>(kExponentBias - 500 + random() % 1000),
                          random() | kIntegerBit);
      b[i] = MakeExtended(random() & 1, static_cast<uint16_t>(kExponentBias - 500 + random() % 1000),
                          random() | kIntegerBit);
    }
  }
};

const Operands& TheOperands() {
  static const Operands operands;
  return operands;
}

// Op is a template argument, so each instantiation calls one operation directly, with no function
// pointer in the timed loop.
template <Extended (*Op)(Extended, Extended)>
void Software(benchmark::State& state) {
  // Starts from clear flags and the system control word, which masks inexact; the rounding that
  // most random operands cause is then recorded instead of thrown.
  FloatingPointSetUp();
  const Operands& o = TheOperands();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Op(o.a[i], o.b[i]));
    // The mask wraps 1023 + 1 to 0 without a division, which would add to the measured time.
    i = (i + 1) & (kOperands - 1);
  }
}

void SoftwareRoundToDouble(benchmark::State& state) {
  FloatingPointSetUp();
  const Operands& o = TheOperands();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundToDouble(o.a[i]));
    i = (i + 1) & (kOperands - 1);
  }
}

BENCHMARK(Software<Multiply>)->Name("software/multiply");
BENCHMARK(Software<Divide>)->Name("software/divide");
BENCHMARK(Software<Add>)->Name("software/add");
BENCHMARK(SoftwareRoundToDouble)->Name("software/round_to_double");

#if defined(__i386__) || defined(__x86_64__)

// The same operands as x87 values.
struct X87Operands {
  std::vector<long double> a, b;
  X87Operands() : a(kOperands), b(kOperands) {
    const Operands& o = TheOperands();
    for (size_t i = 0; i < kOperands; ++i) {
      // An x87 extended value is 8 bytes of significand followed by 2 of sign and exponent.
      // Copying these bytes keeps every bit, and the padding after them is left alone.
      std::memcpy(&a[i], &o.a[i].significand, 8);
      std::memcpy(reinterpret_cast<char*>(&a[i]) + 8, &o.a[i].sign_exponent, 2);
      std::memcpy(&b[i], &o.b[i].significand, 8);
      std::memcpy(reinterpret_cast<char*>(&b[i]) + 8, &o.b[i].sign_exponent, 2);
    }
  }
};

const X87Operands& TheX87Operands() {
  static const X87Operands operands;
  return operands;
}

// X87 handles kRoundToDouble in its final else, so a new enumerator needs its own branch there.
enum class X87Op { kMultiply, kDivide, kAdd, kRoundToDouble };

template <X87Op op>
void X87(benchmark::State& state) {
  const X87Operands& o = TheX87Operands();
  size_t i = 0;
  for (auto _ : state) {
    // Volatile makes the compiler load and store the operands in each iteration, so it cannot fold
    // or hoist the arithmetic. The rounding case pays for b too.
    const volatile long double a = o.a[i], b = o.b[i];
    if constexpr (op == X87Op::kMultiply) {
      volatile long double r = a * b;
      benchmark::DoNotOptimize(r);
    } else if constexpr (op == X87Op::kDivide) {
      volatile long double r = a / b;
      benchmark::DoNotOptimize(r);
    } else if constexpr (op == X87Op::kAdd) {
      volatile long double r = a + b;
      benchmark::DoNotOptimize(r);
    } else {
      // Storing to a 64-bit double forces the rounding that the x87 registers would otherwise put
      // off.
      volatile double r = static_cast<double>(a);
      benchmark::DoNotOptimize(r);
    }
    i = (i + 1) & (kOperands - 1);
  }
}

BENCHMARK(X87<X87Op::kMultiply>)->Name("x87/multiply");
BENCHMARK(X87<X87Op::kDivide>)->Name("x87/divide");
BENCHMARK(X87<X87Op::kAdd>)->Name("x87/add");
BENCHMARK(X87<X87Op::kRoundToDouble>)->Name("x87/round_to_double");

#endif

}  // namespace
}  // namespace sphere::fpu

int main(int argc, char** argv) {
  // Each pair holds a software name, then its x87 counterpart, spelled exactly as registered
  // above.
  return sphere::test::RunBenchmarksWithRatios(argc, argv,
                                               {{"software/multiply", "x87/multiply"},
                                                {"software/divide", "x87/divide"},
                                                {"software/add", "x87/add"},
                                                {"software/round_to_double", "x87/round_to_double"}});
}
