// Hand-picked cases for each pure operation, as 80-bit patterns and flags. Each row is
// what the x87 gives (checked on the hardware); they keep the behaviour pinned on hosts
// without an x87, where the random comparison cannot run.
#include "fpu/extended_ops.h"

#include <bit>
#include <cstdint>
#include <ostream>

#include <gtest/gtest.h>

namespace sphere::fpu {

// Failure messages show values as sign-exponent:significand in hex.
std::ostream& operator<<(std::ostream& out, Extended x) {
  return out << std::hex << x.sign_exponent << ":" << x.significand << std::dec;
}

namespace {

constexpr uint8_t IE = kInvalidFlag, DE = kDenormalFlag, ZE = kZeroDivideFlag, OE = kOverflowFlag,
                  UE = kUnderflowFlag, PE = kInexactFlag;

constexpr Extended X(uint16_t sign_exponent, uint64_t significand) { return Extended{significand, sign_exponent}; }

constexpr Extended kOne = X(0x3FFF, 0x8000000000000000);
constexpr Extended kThree = X(0x4000, 0xC000000000000000);
constexpr Extended kPlusZero = X(0x0000, 0);
constexpr Extended kMinusZero = X(0x8000, 0);
constexpr Extended kInfinity = X(0x7FFF, 0x8000000000000000);
constexpr Extended kIndefinite = X(0xFFFF, 0xC000000000000000);
constexpr Extended kQuietNaN = X(0x7FFF, 0xC000000000000001);
constexpr Extended kSignalingNaN = X(0x7FFF, 0x8000000000000001);
constexpr Extended kDenormal = X(0x0000, 0x0000000000000001);
constexpr Extended kPseudoDenormal = X(0x0000, 0x8000000000000000);
constexpr Extended kUnnormal = X(0x3FFF, 0x4000000000000000);
constexpr Extended kPseudoInfinity = X(0x7FFF, 0x0000000000000000);
constexpr Extended kLargest = X(0x7FFE, 0xFFFFFFFFFFFFFFFF);

struct BinaryCase {
  const char* what;
  Extended (*op)(Extended, Extended, FloatStatus&);
  Extended a, b, result;
  uint8_t flags;
};

TEST(ExtendedOpsTest, BinaryOperations) {
  const BinaryCase cases[] = {
      // Rounding: ties to even, inexact, exact.
      {"1/3", ExtendedDivide, kOne, kThree, X(0x3FFD, 0xAAAAAAAAAAAAAAAB), PE},
      {"1+3", ExtendedAdd, kOne, kThree, X(0x4001, 0x8000000000000000), 0},
      {"tie down to even", ExtendedAdd, kOne, X(0x3FBF, 0x8000000000000000), kOne, PE},
      {"tie up to even", ExtendedAdd, X(0x3FFF, 0x8000000000000001), X(0x3FBF, 0x8000000000000000),
       X(0x3FFF, 0x8000000000000002), PE},
      {"just above a tie", ExtendedAdd, kOne, X(0x3FBF, 0x8000000000000001), X(0x3FFF, 0x8000000000000001), PE},
      {"borrow below a tie", ExtendedSubtract, kOne, X(0x3FBE, 0x8000000000000001), X(0x3FFE, 0xFFFFFFFFFFFFFFFF), PE},
      {"(2^64-1)^2", ExtendedMultiply, X(0x403E, 0xFFFFFFFFFFFFFFFF), X(0x403E, 0xFFFFFFFFFFFFFFFF),
       X(0x407E, 0xFFFFFFFFFFFFFFFE), PE},
      // Signed zeros.
      {"x-x", ExtendedSubtract, kThree, kThree, kPlusZero, 0},
      {"-0+-0", ExtendedAdd, kMinusZero, kMinusZero, kMinusZero, 0},
      {"-0-+0", ExtendedSubtract, kMinusZero, kPlusZero, kMinusZero, 0},
      {"+0+-0", ExtendedAdd, kPlusZero, kMinusZero, kPlusZero, 0},
      {"-1*0", ExtendedMultiply, X(0xBFFF, 0x8000000000000000), kPlusZero, kMinusZero, 0},
      // Overflow and underflow; tininess is judged after rounding.
      {"max+max", ExtendedAdd, kLargest, kLargest, kInfinity, OE | PE},
      {"-max*3", ExtendedMultiply, X(0xFFFE, 0xFFFFFFFFFFFFFFFF), kThree, X(0xFFFF, 0x8000000000000000), OE | PE},
      {"min/3", ExtendedDivide, X(0x0001, 0x8000000000000000), kThree, X(0x0000, 0x2AAAAAAAAAAAAAAB), UE | PE},
      {"rounds up to the smallest normal", ExtendedMultiply, X(0x3FFE, 0x9027C4D1C386BBC4), X(0x0001, 0xE34F72048812C911),
       X(0x0001, 0x8000000000000000), PE},
      {"below the smallest denormal", ExtendedMultiply, kDenormal, X(0x3FFD, 0x8000000000000000), kPlusZero, DE | UE | PE},
      {"half the smallest denormal, a tie to zero", ExtendedMultiply, kDenormal, X(0x3FFE, 0x8000000000000000), kPlusZero,
       DE | UE | PE},
      {"denormal sum is exact", ExtendedAdd, kDenormal, kDenormal, X(0x0000, 2), DE},
      {"pseudo-denormal becomes normal", ExtendedAdd, kPseudoDenormal, kPlusZero, X(0x0001, 0x8000000000000000), DE},
      // Infinities, zeros and invalid operations.
      {"1/0", ExtendedDivide, kOne, kPlusZero, kInfinity, ZE},
      {"denormal/0 reports no denormal", ExtendedDivide, kDenormal, kMinusZero, X(0xFFFF, 0x8000000000000000), ZE},
      {"0/0", ExtendedDivide, kPlusZero, kPlusZero, kIndefinite, IE},
      {"inf/inf", ExtendedDivide, kInfinity, kInfinity, kIndefinite, IE},
      {"inf-inf", ExtendedSubtract, kInfinity, kInfinity, kIndefinite, IE},
      {"0*inf", ExtendedMultiply, kPlusZero, kInfinity, kIndefinite, IE},
      {"denormal*inf", ExtendedMultiply, kDenormal, kInfinity, kInfinity, DE},
      {"1/inf", ExtendedDivide, kOne, X(0xFFFF, 0x8000000000000000), kMinusZero, 0},
      // NaNs: the larger significand wins, the positive one on a tie; signalling ones are quieted.
      {"qNaN+1", ExtendedAdd, kQuietNaN, kOne, kQuietNaN, 0},
      {"1-sNaN keeps the NaN's sign", ExtendedSubtract, kOne, kSignalingNaN, X(0x7FFF, 0xC000000000000001), IE},
      {"-qNaN vs qNaN tie", ExtendedAdd, X(0xFFFF, 0xC000000000000001), kQuietNaN, kQuietNaN, 0},
      {"larger significand", ExtendedMultiply, X(0xFFFF, 0xC000000000000002), kQuietNaN, X(0xFFFF, 0xC000000000000002), 0},
      {"sNaN loses to qNaN", ExtendedDivide, X(0x7FFF, 0x8000000000000002), X(0xFFFF, 0xC000000000000001),
       X(0xFFFF, 0xC000000000000001), IE},
      {"denormal+qNaN reports no denormal", ExtendedAdd, kDenormal, kQuietNaN, kQuietNaN, 0},
      // Encodings the x87 rejects give the indefinite, even beside a NaN.
      {"unnormal", ExtendedAdd, kUnnormal, kOne, kIndefinite, IE},
      {"qNaN+unnormal", ExtendedAdd, kQuietNaN, kUnnormal, kIndefinite, IE},
      {"pseudo-infinity", ExtendedMultiply, kOne, kPseudoInfinity, kIndefinite, IE},
      {"pseudo-NaN", ExtendedDivide, X(0x7FFF, 0x4000000000000000), kOne, kIndefinite, IE},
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
      {kPlusZero, kMinusZero, Ordering::kEqual, 0},
      {kInfinity, kLargest, Ordering::kGreater, 0},
      {kPseudoDenormal, X(0x0001, 0x8000000000000000), Ordering::kEqual, DE},
      {kDenormal, kMinusZero, Ordering::kGreater, DE},
      {kQuietNaN, kQuietNaN, Ordering::kUnordered, IE},
      {kOne, kUnnormal, Ordering::kUnordered, IE},
  };
  for (const Case& c : cases) {
    FloatStatus status;
    EXPECT_EQ(ExtendedCompare(c.a, c.b, status), c.ordering) << c.a << " vs " << c.b;
    EXPECT_EQ(status.flags, c.flags) << c.a << " vs " << c.b;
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
      {X(0x3FFF, 0x8000000000000400), 0x3FF0000000000000, PE},           // tie to even, down
      {X(0x3FFF, 0x8000000000000C00), 0x3FF0000000000002, PE},           // tie to even, up
      {X(0x43FE, 0xFFFFFFFFFFFFF800), 0x7FEFFFFFFFFFFFFF, 0},             // the largest double
      {X(0x43FE, 0xFFFFFFFFFFFFFC00), 0x7FF0000000000000, OE | PE},       // rounds past it
      {X(0xBC00, 0xFFFFFFFFFFFFFC00), 0x8010000000000000, PE},            // rounds up to the smallest normal
      {X(0x3BCD, 0x8000000000000000), 0x0000000000000001, 0},             // the smallest denormal, exact
      {X(0x3BCC, 0x8000000000000000), 0x0000000000000000, UE | PE},       // half of it: a tie to zero
      {X(0x3BCC, 0x8000000000000001), 0x0000000000000001, UE | PE},
      {kDenormal, 0x0000000000000000, UE | PE},                           // no denormal flag on a store
      {kMinusZero, 0x8000000000000000, 0},
      {X(0xFFFF, 0x8000000000000000), 0xFFF0000000000000, 0},
      {kSignalingNaN, 0x7FF8000000000000, IE},
      {X(0xFFFF, 0xC000000000000800), 0xFFF8000000000001, 0},             // a NaN keeps its top fraction bits
      {kUnnormal, 0xFFF8000000000000, IE},
  };
  for (const Case& c : cases) {
    FloatStatus status;
    EXPECT_EQ(ExtendedRoundToDouble(c.a, status), c.bits) << c.a;
    EXPECT_EQ(status.flags, c.flags) << c.a;
  }
}

TEST(ExtendedOpsTest, RoundingToInteger) {
  struct Case {
    Extended a, result;
    uint8_t flags;
  };
  const Case cases[] = {
      {X(0x3FFE, 0x8000000000000000), kPlusZero, PE},                       // 0.5 to even 0
      {X(0x3FFF, 0xC000000000000000), X(0x4000, 0x8000000000000000), PE},   // 1.5 to 2
      {X(0x4000, 0xA000000000000000), X(0x4000, 0x8000000000000000), PE},   // 2.5 to 2
      {X(0xBFFD, 0x8000000000000000), kMinusZero, PE},                      // -0.25 to -0
      {X(0x403D, 0xFFFFFFFFFFFFFFFF), X(0x403E, 0x8000000000000000), PE},   // 2^63 - 0.5 to 2^63
      {X(0x403E, 0xFFFFFFFFFFFFFFFF), X(0x403E, 0xFFFFFFFFFFFFFFFF), 0},    // already integral
      {kDenormal, kPlusZero, DE | PE},
      {kInfinity, kInfinity, 0},
      {kSignalingNaN, X(0x7FFF, 0xC000000000000001), IE},
      {kPseudoInfinity, kIndefinite, IE},
  };
  for (const Case& c : cases) {
    FloatStatus status;
    EXPECT_EQ(ExtendedRoundToInteger(c.a, status), c.result) << c.a;
    EXPECT_EQ(status.flags, c.flags) << c.a;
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
      {0x0000000000000001, X(0x3BCD, 0x8000000000000000), DE},
      {0x800FFFFFFFFFFFFF, X(0xBC00, 0xFFFFFFFFFFFFF000), DE},
      {0x7FEFFFFFFFFFFFFF, X(0x43FE, 0xFFFFFFFFFFFFF800), 0},
      {0xFFF0000000000000, X(0xFFFF, 0x8000000000000000), 0},
      {0x7FF0000000000001, X(0x7FFF, 0xC000000000000800), IE},
      {0xFFF8000000000000, kIndefinite, 0},
  };
  for (const DoubleCase& c : doubles) {
    FloatStatus status;
    EXPECT_EQ(ExtendedFromDouble(std::bit_cast<double>(c.bits), status), c.result) << std::hex << c.bits;
    EXPECT_EQ(status.flags, c.flags) << std::hex << c.bits;
  }

  struct IntegerCase {
    int64_t n;
    Extended result;
  };
  const IntegerCase integers[] = {
      {0, kPlusZero},
      {3, kThree},
      {-1, X(0xBFFF, 0x8000000000000000)},
      {INT64_MIN, X(0xC03E, 0x8000000000000000)},
      {INT64_MAX, X(0x403D, 0xFFFFFFFFFFFFFFFE)},
  };
  for (const IntegerCase& c : integers) EXPECT_EQ(ExtendedFromInt64(c.n), c.result) << c.n;
  // The unsigned conversion reaches past INT64_MAX, and the readout takes each value back.
  EXPECT_EQ(ExtendedFromUint64(0), kPlusZero);
  EXPECT_EQ(ExtendedFromUint64(0xFFFFFFFFFFFFFFFF), X(0x403E, 0xFFFFFFFFFFFFFFFF));
  for (const uint64_t n : {uint64_t{1}, uint64_t{3}, uint64_t{1} << 63, uint64_t{10000000000000000000u}}) {
    EXPECT_EQ(ExtendedIntegralToUint64(ExtendedFromUint64(n)), n) << n;
  }

  struct ReadoutCase {
    Extended a;
    uint64_t integer;
  };
  const ReadoutCase readouts[] = {
      {X(0x403E, 0xFFFFFFFFFFFFFFFF), 0xFFFFFFFFFFFFFFFF},
      {X(0x403A, 0xDE0B6B3A76400000), 1000000000000000000},
      {kOne, 1},
      {kPlusZero, 0},
      // Outside the contract the result stays defined: the magnitude's integer part modulo 2^64.
      {X(0x4000, 0xA000000000000000), 2},               // 2.5
      {X(0xC001, 0xA000000000000000), 5},               // -5
      {X(0x403F, 0x8000000000000001), 2},               // 2^64 + 2
      {X(0x407E, 0x8000000000000000), 0},               // 2^127
      {kInfinity, 0},
      {kDenormal, 0},
  };
  for (const ReadoutCase& c : readouts) EXPECT_EQ(ExtendedIntegralToUint64(c.a), c.integer) << c.a;
}

TEST(ExtendedOpsTest, NegateFlipsOnlyTheSignOfAnyEncoding) {
  for (const Extended x : {kOne, kPlusZero, kSignalingNaN, kUnnormal, kPseudoDenormal}) {
    const Extended negated = ExtendedNegate(x);
    EXPECT_EQ(negated.significand, x.significand);
    EXPECT_EQ(negated.sign_exponent, x.sign_exponent ^ 0x8000);
  }
}

}  // namespace
}  // namespace sphere::fpu
