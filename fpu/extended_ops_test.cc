// Hand-picked cases for each pure operation, as 80-bit patterns and flags. Each row is
// what the x87 gives (checked on the hardware); they keep the behaviour pinned on hosts
// without an x87, where the random comparison cannot run.
#include "fpu/extended_ops.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "test_support/extended_values.h"

namespace sphere::fpu {
namespace {

using ::testing::PrintToString;
using test::kDenormal;
using test::kIndefinite;
using test::kInfinity;
using test::kLargest;
using test::kMinusZero;
using test::kOne;
using test::kPseudoDenormal;
using test::kPseudoInfinity;
using test::kQuietNaN;
using test::kSignalingNaN;
using test::kThree;
using test::kUnnormal;
using test::kZero;

constexpr uint8_t kIE = kInvalidFlag, kDE = kDenormalFlag, kZE = kZeroDivideFlag, kOE = kOverflowFlag,
                  kUE = kUnderflowFlag, kPE = kInexactFlag;

// A value from its sign-and-exponent word and its significand, as the x87 stores them.
constexpr Extended X(uint16_t sign_exponent, uint64_t significand) { return Extended{significand, sign_exponent}; }

struct BinaryCase {
  const char* what;
  Extended (*op)(Extended, Extended, FloatStatus&);
  Extended a, b, result;
  uint8_t flags;
};

TEST(ExtendedOpsTest, BinaryOperations) {
  const BinaryCase cases[] = {
      // Rounding: ties to even, inexact, exact.
      {"1/3", ExtendedDivide, kOne, kThree, X(0x3FFD, 0xAAAAAAAAAAAAAAAB), kPE},
      {"1+3", ExtendedAdd, kOne, kThree, X(0x4001, 0x8000000000000000), 0},
      {"tie down to even", ExtendedAdd, kOne, X(0x3FBF, 0x8000000000000000), kOne, kPE},
      {"tie up to even", ExtendedAdd, X(0x3FFF, 0x8000000000000001), X(0x3FBF, 0x8000000000000000),
       X(0x3FFF, 0x8000000000000002), kPE},
      {"just above a tie", ExtendedAdd, kOne, X(0x3FBF, 0x8000000000000001), X(0x3FFF, 0x8000000000000001), kPE},
      {"borrow below a tie", ExtendedSubtract, kOne, X(0x3FBE, 0x8000000000000001), X(0x3FFE, 0xFFFFFFFFFFFFFFFF), kPE},
      {"(2^64-1)^2", ExtendedMultiply, X(0x403E, 0xFFFFFFFFFFFFFFFF), X(0x403E, 0xFFFFFFFFFFFFFFFF),
       X(0x407E, 0xFFFFFFFFFFFFFFFE), kPE},
      // Signed zeros.
      {"x-x", ExtendedSubtract, kThree, kThree, kZero, 0},
      {"-0+-0", ExtendedAdd, kMinusZero, kMinusZero, kMinusZero, 0},
      {"-0-+0", ExtendedSubtract, kMinusZero, kZero, kMinusZero, 0},
      {"+0+-0", ExtendedAdd, kZero, kMinusZero, kZero, 0},
      {"-1*0", ExtendedMultiply, X(0xBFFF, 0x8000000000000000), kZero, kMinusZero, 0},
      // Overflow and underflow; tininess is judged after rounding.
      {"max+max", ExtendedAdd, kLargest, kLargest, kInfinity, kOE | kPE},
      {"-max*3", ExtendedMultiply, X(0xFFFE, 0xFFFFFFFFFFFFFFFF), kThree, X(0xFFFF, 0x8000000000000000), kOE | kPE},
      {"min/3", ExtendedDivide, X(0x0001, 0x8000000000000000), kThree, X(0x0000, 0x2AAAAAAAAAAAAAAB), kUE | kPE},
      {"rounds up to the smallest normal", ExtendedMultiply, X(0x3FFE, 0x9027C4D1C386BBC4), X(0x0001, 0xE34F72048812C911),
       X(0x0001, 0x8000000000000000), kPE},
      {"below the smallest denormal", ExtendedMultiply, kDenormal, X(0x3FFD, 0x8000000000000000), kZero, kDE | kUE | kPE},
      {"half the smallest denormal, a tie to zero", ExtendedMultiply, kDenormal, X(0x3FFE, 0x8000000000000000), kZero,
       kDE | kUE | kPE},
      {"denormal sum is exact", ExtendedAdd, kDenormal, kDenormal, X(0x0000, 2), kDE},
      {"pseudo-denormal becomes normal", ExtendedAdd, kPseudoDenormal, kZero, X(0x0001, 0x8000000000000000), kDE},
      // Infinities, zeros and invalid operations.
      {"1/0", ExtendedDivide, kOne, kZero, kInfinity, kZE},
      {"denormal/0 reports no denormal", ExtendedDivide, kDenormal, kMinusZero, X(0xFFFF, 0x8000000000000000), kZE},
      {"0/0", ExtendedDivide, kZero, kZero, kIndefinite, kIE},
      {"inf/inf", ExtendedDivide, kInfinity, kInfinity, kIndefinite, kIE},
      {"inf-inf", ExtendedSubtract, kInfinity, kInfinity, kIndefinite, kIE},
      {"0*inf", ExtendedMultiply, kZero, kInfinity, kIndefinite, kIE},
      {"denormal*inf", ExtendedMultiply, kDenormal, kInfinity, kInfinity, kDE},
      {"1/inf", ExtendedDivide, kOne, X(0xFFFF, 0x8000000000000000), kMinusZero, 0},
      // NaNs: the larger significand wins, the positive one on a tie; signalling ones are quieted.
      {"qNaN+1", ExtendedAdd, kQuietNaN, kOne, kQuietNaN, 0},
      {"1-sNaN keeps the NaN's sign", ExtendedSubtract, kOne, kSignalingNaN, X(0x7FFF, 0xC000000000000001), kIE},
      {"-qNaN vs qNaN tie", ExtendedAdd, X(0xFFFF, 0xC000000000000001), kQuietNaN, kQuietNaN, 0},
      {"larger significand", ExtendedMultiply, X(0xFFFF, 0xC000000000000002), kQuietNaN, X(0xFFFF, 0xC000000000000002), 0},
      {"sNaN loses to qNaN", ExtendedDivide, X(0x7FFF, 0x8000000000000002), X(0xFFFF, 0xC000000000000001),
       X(0xFFFF, 0xC000000000000001), kIE},
      {"denormal+qNaN reports no denormal", ExtendedAdd, kDenormal, kQuietNaN, kQuietNaN, 0},
      // Encodings the x87 rejects give the indefinite, even beside a NaN.
      {"unnormal", ExtendedAdd, kUnnormal, kOne, kIndefinite, kIE},
      {"qNaN+unnormal", ExtendedAdd, kQuietNaN, kUnnormal, kIndefinite, kIE},
      {"pseudo-infinity", ExtendedMultiply, kOne, kPseudoInfinity, kIndefinite, kIE},
      {"pseudo-NaN", ExtendedDivide, X(0x7FFF, 0x4000000000000000), kOne, kIndefinite, kIE},
  };
  for (const BinaryCase& c : cases) {
    FloatStatus status;
    EXPECT_EQ(c.op(c.a, c.b, status), c.result) << c.what;
    EXPECT_EQ(status.flags, c.flags) << c.what;
  }
}

TEST(ExtendedOpsTest, Compare) {
  struct Case {
    Extended a, b;
    Ordering ordering;
    uint8_t flags;
  };
  const Case cases[] = {
      {kOne, kThree, Ordering::kLess, 0},
      {X(0xC000, 0xC000000000000000), X(0xBFFF, 0x8000000000000000), Ordering::kLess, 0},  // -3 < -1
      {kZero, kMinusZero, Ordering::kEqual, 0},
      {kInfinity, kLargest, Ordering::kGreater, 0},
      {kPseudoDenormal, X(0x0001, 0x8000000000000000), Ordering::kEqual, kDE},
      {kDenormal, kMinusZero, Ordering::kGreater, kDE},
      {kQuietNaN, kQuietNaN, Ordering::kUnordered, kIE},
      {kOne, kUnnormal, Ordering::kUnordered, kIE},
  };
  for (const Case& c : cases) {
    FloatStatus status;
    EXPECT_EQ(ExtendedCompare(c.a, c.b, status), c.ordering) << PrintToString(c.a) << " vs " << PrintToString(c.b);
    EXPECT_EQ(status.flags, c.flags) << PrintToString(c.a) << " vs " << PrintToString(c.b);
  }
}

TEST(ExtendedOpsTest, RoundingToDouble) {
  struct Case {
    Extended a;
    uint64_t bits;
    uint8_t flags;
  };
  const Case cases[] = {
      {kOne, 0x3FF0000000000000, 0},
      {X(0x3FFF, 0x8000000000000400), 0x3FF0000000000000, kPE},        // tie to even, down
      {X(0x3FFF, 0x8000000000000C00), 0x3FF0000000000002, kPE},        // tie to even, up
      {X(0x43FE, 0xFFFFFFFFFFFFF800), 0x7FEFFFFFFFFFFFFF, 0},          // the largest double
      {X(0x43FE, 0xFFFFFFFFFFFFFC00), 0x7FF0000000000000, kOE | kPE},  // rounds past it
      {X(0xBC00, 0xFFFFFFFFFFFFFC00), 0x8010000000000000, kPE},        // rounds up to the smallest normal
      {X(0x3BCD, 0x8000000000000000), 0x0000000000000001, 0},          // the smallest denormal, exact
      {X(0x3BCC, 0x8000000000000000), 0x0000000000000000, kUE | kPE},  // half of it: a tie to zero
      {X(0x3BCC, 0x8000000000000001), 0x0000000000000001, kUE | kPE},
      {kDenormal, 0x0000000000000000, kUE | kPE},                      // no denormal flag on a store
      {kMinusZero, 0x8000000000000000, 0},
      {X(0xFFFF, 0x8000000000000000), 0xFFF0000000000000, 0},
      {kSignalingNaN, 0x7FF8000000000000, kIE},
      {X(0xFFFF, 0xC000000000000800), 0xFFF8000000000001, 0},  // a NaN keeps its top fraction bits
      {kUnnormal, 0xFFF8000000000000, kIE},
  };
  for (const Case& c : cases) {
    FloatStatus status;
    EXPECT_EQ(ExtendedRoundToDouble(c.a, status), c.bits) << PrintToString(c.a);
    EXPECT_EQ(status.flags, c.flags) << PrintToString(c.a);
  }
}

// Every double the program holds is 0 or comes from this rounding. A double that is never
// a signalling NaN passes through the x87 stack of 32-bit x86 code unchanged, so only
// FromDoubleBits needs to carry one. Cases: every NaN and rejected encoding, with each
// fraction bit alone and with all of them, both signs.
TEST(ExtendedOpsTest, RoundingToDoubleNeverGivesASignallingNaN) {
  int nans = 0;
  for (uint16_t sign : {0x0000, 0x8000}) {
    for (uint16_t exponent : {0x7FFF, 0x0000, 0x3FFF}) {  // NaNs; denormals and pseudo-denormals; unnormals
      for (uint64_t integer_bit : {uint64_t{0}, kIntegerBit}) {
        for (int bit = -1; bit < 63; ++bit) {
          const uint64_t fraction = bit < 0 ? ~kIntegerBit : uint64_t{1} << bit;
          const Extended a = X(static_cast<uint16_t>(sign | exponent), integer_bit | fraction);
          FloatStatus status;
          const uint64_t bits = ExtendedRoundToDouble(a, status);
          if ((bits & 0x7FF0000000000000) != 0x7FF0000000000000 || (bits & 0x000FFFFFFFFFFFFF) == 0) continue;
          ++nans;
          EXPECT_NE(bits & 0x0008000000000000, 0u) << PrintToString(a) << " gives " << std::hex << bits;
        }
      }
    }
  }
  // The NaNs and pseudo-NaNs (2 × 2 × 64) and the unnormals (2 × 64), which become the
  // indefinite; denormals and pseudo-denormals are numbers.
  EXPECT_EQ(nans, 2 * 2 * 64 + 2 * 64);
}

TEST(ExtendedOpsTest, RoundingToInteger) {
  struct Case {
    Extended a, result;
    uint8_t flags;
  };
  const Case cases[] = {
      {X(0x3FFE, 0x8000000000000000), kZero, kPE},                          // 0.5 to even 0
      {X(0x3FFF, 0xC000000000000000), X(0x4000, 0x8000000000000000), kPE},  // 1.5 to 2
      {X(0x4000, 0xA000000000000000), X(0x4000, 0x8000000000000000), kPE},  // 2.5 to 2
      {X(0xBFFD, 0x8000000000000000), kMinusZero, kPE},                     // -0.25 to -0
      {X(0x403D, 0xFFFFFFFFFFFFFFFF), X(0x403E, 0x8000000000000000), kPE},  // 2^63 - 0.5 to 2^63
      {X(0x403E, 0xFFFFFFFFFFFFFFFF), X(0x403E, 0xFFFFFFFFFFFFFFFF), 0},    // already integral
      {kDenormal, kZero, kDE | kPE},
      {kInfinity, kInfinity, 0},
      {kSignalingNaN, X(0x7FFF, 0xC000000000000001), kIE},
      {kPseudoInfinity, kIndefinite, kIE},
  };
  for (const Case& c : cases) {
    FloatStatus status;
    EXPECT_EQ(ExtendedRoundToInteger(c.a, status), c.result) << PrintToString(c.a);
    EXPECT_EQ(status.flags, c.flags) << PrintToString(c.a);
  }
}

TEST(ExtendedOpsTest, ExactConversions) {
  struct DoubleCase {
    uint64_t bits;
    Extended result;
    uint8_t flags;
  };
  const DoubleCase doubles[] = {
      {0x3FF0000000000000, kOne, 0},
      {0x8000000000000000, kMinusZero, 0},
      {0x0000000000000001, X(0x3BCD, 0x8000000000000000), kDE},
      {0x800FFFFFFFFFFFFF, X(0xBC00, 0xFFFFFFFFFFFFF000), kDE},
      {0x7FEFFFFFFFFFFFFF, X(0x43FE, 0xFFFFFFFFFFFFF800), 0},
      {0xFFF0000000000000, X(0xFFFF, 0x8000000000000000), 0},
      {0x7FF0000000000001, X(0x7FFF, 0xC000000000000800), kIE},
      {0xFFF8000000000000, kIndefinite, 0},
  };
  for (const DoubleCase& c : doubles) {
    FloatStatus status;
    EXPECT_EQ(ExtendedFromDouble(c.bits, status), c.result) << std::hex << c.bits;
    EXPECT_EQ(status.flags, c.flags) << std::hex << c.bits;
  }

  struct IntegerCase {
    int64_t n;
    Extended result;
  };
  const IntegerCase integers[] = {
      {0, kZero},
      {3, kThree},
      {-1, X(0xBFFF, 0x8000000000000000)},
      {INT64_MIN, X(0xC03E, 0x8000000000000000)},
      {INT64_MAX, X(0x403D, 0xFFFFFFFFFFFFFFFE)},
  };
  for (const IntegerCase& c : integers) EXPECT_EQ(ExtendedFromInt64(c.n), c.result) << c.n;

  struct ReadoutCase {
    Extended a;
    uint64_t integer;
  };
  const ReadoutCase readouts[] = {
      {X(0x403E, 0xFFFFFFFFFFFFFFFF), 0xFFFFFFFFFFFFFFFF},
      {X(0x403A, 0xDE0B6B3A76400000), 1000000000000000000},
      {kOne, 1},
      {kZero, 0},
      // Outside the contract the result stays defined: the magnitude's integer part modulo 2^64.
      {X(0x4000, 0xA000000000000000), 2},  // 2.5
      {X(0xC001, 0xA000000000000000), 5},  // -5
      {X(0x403F, 0x8000000000000001), 2},  // 2^64 + 2
      {X(0x407E, 0x8000000000000000), 0},  // 2^127
      {kInfinity, 0},
      {kDenormal, 0},
  };
  for (const ReadoutCase& c : readouts) EXPECT_EQ(ExtendedIntegralToUint64(c.a), c.integer) << PrintToString(c.a);
}

// Every row here compares 80-bit patterns: equality is their identity, not numeric equality.
TEST(ExtendedOpsTest, EqualityIsIdentityOfTheEightyBits) {
  struct Case {
    Extended a, b;
    bool equal;
  };
  const Case cases[] = {
      {kQuietNaN, kQuietNaN, true},                    // a NaN equals itself
      {kZero, kMinusZero, false},                      // the sign word alone differs
      {kOne, X(0x3FFF, 0x8000000000000001), false},    // the significand alone differs
      {kPseudoDenormal, X(0x0001, 0x8000000000000000), false},  // one value, two encodings
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << PrintToString(c.a) << " == " << PrintToString(c.b);
}

TEST(ExtendedOpsTest, NegateFlipsOnlyTheSignOfAnyEncoding) {
  for (const Extended x : {kOne, kZero, kSignalingNaN, kUnnormal, kPseudoDenormal}) {
    const Extended negated = ExtendedNegate(x);
    EXPECT_EQ(negated.significand, x.significand);
    EXPECT_EQ(negated.sign_exponent, x.sign_exponent ^ 0x8000);
  }
}

}  // namespace
}  // namespace sphere::fpu
