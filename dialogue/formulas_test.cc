#include "dialogue/formulas.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "fpu/float_status.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "test_support/code_start.h"
#include "test_support/expect_fault.h"
#if !defined(_WIN32)
#include "test_support/symbol_size.h"
#endif

namespace sphere::dialogue {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr uint8_t kTrappingFlags = fpu::kInvalidFlag | fpu::kZeroDivideFlag | fpu::kOverflowFlag;

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

struct Case {
  double r;
  uint64_t expected;  // the result's bit pattern
};

class FormulasTest : public testing::Test {
 protected:
  void SetUp() override { fpu::FloatingPointSetUp(); }

  // Runs formula over the table; none of the cases may raise a trapping flag.
  void ExpectResults(double (*formula)(double), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "r = " << c.r);
      fpu::FloatingPointSetUp();
      EXPECT_EQ(Bits(formula(c.r)), c.expected);
      EXPECT_EQ(fpu::ThisThreadUnit().status_flags & kTrappingFlags, 0);
    }
  }
};

// Values marked "x87" were computed on the x87 under the same control word and order of
// evaluation; 422.46875 and 1003.5625 are radii where another grouping of the products
// (or, for the volume, a constant ending in ...2C23) gives a neighbouring double.
TEST_F(FormulasTest, VolumeIsExactToTheBit) {
  ExpectResults(Objem, {
                           {1, Bits(4.188790204786391)},
                           {2, Bits(33.51032163829113)},
                           {3, Bits(113.09733552923255)},
                           {0.5, Bits(0.5235987755982989)},
                           {10, Bits(4188.790204786391)},
                           {-2, Bits(-33.51032163829113)},
                           {422.46875, 0x41B2D364E8400895},               // x87
                           {0.0, 0x0000000000000000},
                           {-0.0, 0x8000000000000000},
                           {1E-110, 0x0000000000000000},                  // underflows to +0, silently
                           {-1E-110, 0x8000000000000000},                 // ... with the sign of r
                           {1E-108, 0x0000000000000001},                  // the smallest denormal
                           {3.50113601997836E102, 0x7FEFFFFFFFFFFFFF},   // the largest double, x87
                           {kInfinity, Bits(kInfinity)},
                           {-kInfinity, Bits(-kInfinity)},
                       });
}

TEST_F(FormulasTest, SurfaceIsExactToTheBit) {
  ExpectResults(Povrch, {
                            {1, Bits(12.566370614359172)},
                            {2, Bits(50.26548245743669)},
                            {3, Bits(113.09733552923255)},
                            {0.5, Bits(3.141592653589793)},
                            {10, Bits(1256.6370614359173)},
                            {-2, Bits(50.26548245743669)},
                            {1003.5625, 0x416823B82FAD44F0},              // x87
                            {0.0, 0x0000000000000000},
                            {-0.0, 0x0000000000000000},
                            {1E-110, Bits(1.2566370614359175E-219)},
                            {3.782272786141308E153, 0x7FEFFFFFFFFFFFFC},  // x87
                            {kInfinity, Bits(kInfinity)},
                            {-kInfinity, Bits(kInfinity)},
                        });
}

// The first radius past each threshold traps at the rounding to double: no result, the
// overflow fault, and the overflow flag left in the unit. The fault's code address, the
// one reported, lies in the formula's own code: the rounding is not a jump that leaves
// the caller's return point behind.
TEST_F(FormulasTest, ResultBeyondTheDoubleRangeTrapsAsOverflow) {
  struct Threshold {
    double (*formula)(double);
    double r;
  };
  const Threshold cases[] = {
      {Objem, 3.5011360199783605E102},
      {Objem, -3.5011360199783605E102},
      {Objem, 1E200},
      {Povrch, 3.782272786141309E153},
      {Povrch, -3.782272786141309E153},
  };
  for (const Threshold& c : cases) {
    SCOPED_TRACE(testing::Message() << "r = " << c.r);
    fpu::FloatingPointSetUp();
    [[maybe_unused]] const std::optional<fpu::FloatingPointFault> fault =
        test::ExpectFault([&] { (void)c.formula(c.r); }, fpu::kOverflowFlag);
#if !defined(_WIN32)  // a Windows program has no ELF symbol table to size the formula by
    const auto* start = static_cast<const char*>(test::CodeStart(c.formula));
    const size_t size = test::SymbolSize(c.formula);
    ASSERT_NE(size, 0u) << "no symbol for the formula";
    if (fault) {
      const auto* at = static_cast<const char*>(fault->address);
      EXPECT_TRUE(at > start && at < start + size) << static_cast<const void*>(at) << " outside "
                                                   << static_cast<const void*>(start) << " + " << size;
    }
#endif
    EXPECT_NE(fpu::ThisThreadUnit().status_flags & fpu::kOverflowFlag, 0);
  }
}

}  // namespace
}  // namespace sphere::dialogue
