#include "console/scale_by_power_of_ten.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "fpu/float_status.h"
#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "test_support/code_start.h"
#include "test_support/expect_fault.h"
#include "test_support/extended_values.h"
#if !defined(_WIN32)
#include "test_support/symbol_size.h"
#endif

namespace sphere::console {
namespace {

using fpu::MakeExtended;

using test::kInfinity;
using test::kLargest;
using test::kMinusZero;
using test::kMinusOne;
using test::kOne;
using test::kZero;

constexpr fpu::Extended kSeven = MakeExtended(false, 0x4001, 0xE000000000000000);

class ScaleByPowerOfTenTest : public testing::Test {
 protected:
  void SetUp() override { fpu::FloatingPointSetUp(); }
};

struct ScaleCase {
  fpu::Extended x;
  int32_t e;
  fpu::Extended expected;
};

TEST_F(ScaleByPowerOfTenTest, ScalesThroughTheTablesInOrder) {
  const ScaleCase cases[] = {
      // e = 0 hands back any encoding untouched, even one arithmetic would reject.
      {MakeExtended(true, 0x1234, 0x0000000000000001), 0, MakeExtended(true, 0x1234, 0x0000000000000001)},
      {kOne, -1, MakeExtended(false, 0x3FFB, 0xCCCCCCCCCCCCCCCD)},
      // 10 × rounded 10^32: one unit above the extended nearest to 10^33.
      {kOne, 33, MakeExtended(false, 0x406C, 0xC5371912364CE306)},
      // 10^16 × 10^384: one unit below the extended nearest to 10^400.
      {kOne, 400, MakeExtended(false, 0x452F, 0xDA763FC8CB9FF9E5)},
      {kOne, 4932, MakeExtended(false, 0x7FFE, 0xD72CB2A95C7EF6CD)},
      {kMinusOne, 28, MakeExtended(true, 0x405C, 0x813F3978F8940984)},
      // Three roundings whose order shows: low, then mid, then high entry.
      {kSeven, 127, MakeExtended(false, 0x41A7, 0xCED197B3B47A2B9F)},
      {kSeven, -189, MakeExtended(false, 0x3D8D, 0xF9822B2C6E4B2D2F)},
      {kSeven, 4000, MakeExtended(false, 0x73E9, 0xB78332BF7E8ADAD6)},
      {kSeven, -1000, MakeExtended(false, 0x3307, 0xEB727EAF2714A3B5)},
      // Gradual underflow: a denormal, then nothing.
      {kOne, -4950, MakeExtended(false, 0x0000, 0x0000000000000003)},
      {kOne, -4951, kZero},
      // From 10^5120 on, a zero stays the same zero.
      {kZero, 5120, kZero},
      {kMinusZero, 5120, kMinusZero},
      {kZero, INT32_MAX, kZero},
      // From 10^-5120 on, the clamp ignores x altogether.
      {kLargest, -5120, kZero},
      {kMinusOne, -5120, kZero},
      {kOne, INT32_MIN, kZero},
      {kZero, 5119, kZero},
  };
  for (const ScaleCase& c : cases) {
    EXPECT_EQ(ScaleByPowerOfTen(c.x, c.e), c.expected) << "e = " << c.e;
  }
}

// Whether a fault's address, the return address of a table step's call, lies in the
// scaling's code. An unoptimised build keeps the step's lambda out of line, a function of
// its own, and the call, and so the address, is in the lambda.
bool InTheScaling(const void* address) {
#if defined(_WIN32)
  // No ELF symbol table to bound it by: the function's first page, where the optimised
  // Windows trees, which inline the lambda, make the call.
  const auto* scaling = static_cast<const char*>(test::CodeStart(&ScaleByPowerOfTen));
  return static_cast<const char*>(address) > scaling && static_cast<const char*>(address) < scaling + 4096;
#else
  return test::InCodeOf(address, &ScaleByPowerOfTen);
#endif
}

// From 10^5120 on a non-zero x overflows too, never turning silently into an infinity,
// and its fault is the one an overflowing table step gives: the overflow flag and code,
// at an address inside the scaling.
TEST_F(ScaleByPowerOfTenTest, AResultBeyondTheRangeTraps) {
  const struct {
    fpu::Extended x;
    int32_t e;
  } cases[] = {
      {kOne, 4933}, {kOne, 5000}, {kOne, 5119},     {kOne, 5120},
      {kMinusOne, 5120}, {kSeven, 6000}, {kOne, INT32_MAX}, {kLargest, 5120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "e = " << c.e);
    if (const auto fault = test::ExpectFault([&] { ScaleByPowerOfTen(c.x, c.e); }, fpu::kOverflowFlag)) {
      EXPECT_NE(fpu::ThisThreadUnit().status_flags & fpu::kOverflowFlag, 0);
      EXPECT_TRUE(InTheScaling(fault->address)) << fault->address << " outside the scaling at "
                                                << test::CodeStart(&ScaleByPowerOfTen);
    }
    fpu::FloatingPointSetUp();
  }
}

}  // namespace
}  // namespace sphere::console
