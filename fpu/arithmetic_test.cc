#include "fpu/arithmetic.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "fpu/floating_point_fault.h"
#include "fpu/floating_point_unit.h"
#include "test_support/code_start.h"
#include "test_support/expect_fault.h"
#include "test_support/extended_values.h"

namespace sphere::fpu {
namespace {

using test::kDenormal;
using test::kInfinity;
using test::kLargest;
using test::kOne;
using test::kSignalingNaN;
using test::kSmallestNormal;
using test::kThree;
using test::kUnnormal;
using test::kZero;

constexpr Extended kDoubleOverflow = MakeExtended(false, 0x43FF, kIntegerBit);  // 2^1024
constexpr Extended kDoubleTiny = MakeExtended(false, 0x3BC7, kIntegerBit);      // 2^-1080
constexpr Extended kTwo = MakeExtended(false, 0x4000, kIntegerBit);

// One operation under a control word: the fault's kind if it trapped (nullopt if it
// delivered), and the unit's flags afterwards.
struct Outcome {
  std::optional<test::FaultKind> fault_kind;
  uint8_t flags;
};

Outcome RunUnder(uint16_t control_word, const std::function<void()>& operation) {
  FloatingPointSetUp();
  ThisThreadUnit().control_word = control_word;
  const std::optional<FloatingPointFault> fault = test::FaultFrom(operation);
  return Outcome{fault ? std::optional(test::KindOf(*fault)) : std::nullopt, ThisThreadUnit().status_flags};
}

TEST(ArithmeticTest, UnmaskedFlagsTrapAndMaskedOnesAreOnlyRecorded) {
  // The sink proves that a trapped operation delivers nothing.
  static Extended sink;
  struct Case {
    const char* what;
    uint16_t control_word;
    std::function<void()> operation;
    std::optional<test::FaultKind> fault_kind;
    uint8_t flags;
  };
  const Case cases[] = {
      // Under the system's control word: invalid, zero divide and overflow trap.
      {"0/0", kSystemControlWord, [] { sink = Divide(kZero, kZero); }, kInvalidFlag, kInvalidFlag},
      {"inf-inf", kSystemControlWord, [] { sink = Subtract(kInfinity, kInfinity); }, kInvalidFlag,
       kInvalidFlag},
      {"unnormal", kSystemControlWord, [] { sink = Add(kUnnormal, kOne); }, kInvalidFlag,
       kInvalidFlag},
      {"compare NaN", kSystemControlWord, [] { Compare(kSignalingNaN, kOne); }, kInvalidFlag,
       kInvalidFlag},
      {"round NaN", kSystemControlWord, [] { sink = RoundToInteger(kSignalingNaN); }, kInvalidFlag,
       kInvalidFlag},
      {"widen sNaN", kSystemControlWord, [] { sink = FromDoubleBits(0x7FF0000000000001); },
       kInvalidFlag, kInvalidFlag},
      {"1/0", kSystemControlWord, [] { sink = Divide(kOne, kZero); }, kZeroDivideFlag, kZeroDivideFlag},
      {"max*3", kSystemControlWord, [] { sink = Multiply(kLargest, kThree); }, kOverflowFlag,
       kOverflowFlag | kInexactFlag},
      // A trapping overflow raises precision only when the result, rounded at full
      // precision, is inexact; rounding to a double never raises it.
      {"max+max", kSystemControlWord, [] { sink = Add(kLargest, kLargest); }, kOverflowFlag, kOverflowFlag},
      {"2^16382+1.5*2^16383", kSystemControlWord,
       [] { sink = Add(MakeExtended(false, 0x7FFD, kIntegerBit), MakeExtended(false, 0x7FFE, 0xC000000000000000)); },
       kOverflowFlag, kOverflowFlag},
      {"to double 2^1024", kSystemControlWord, [] { RoundToDouble(kDoubleOverflow); }, kOverflowFlag,
       kOverflowFlag},
      {"to double max", kSystemControlWord, [] { RoundToDouble(kLargest); }, kOverflowFlag, kOverflowFlag},
      // Masked, an overflow delivers an infinity and is always inexact.
      {"max+max masked", 0x133F, [] { sink = Add(kLargest, kLargest); }, std::nullopt,
       kOverflowFlag | kInexactFlag},
      {"to double 2^1024 masked", 0x133F, [] { RoundToDouble(kDoubleOverflow); }, std::nullopt,
       kOverflowFlag | kInexactFlag},
      // Masked: denormal, underflow and inexact only leave their flags.
      {"1/3", kSystemControlWord, [] { sink = Divide(kOne, kThree); }, std::nullopt, kInexactFlag},
      {"denormal*1", kSystemControlWord, [] { sink = Multiply(kDenormal, kOne); }, std::nullopt, kDenormalFlag},
      {"tiny/3", kSystemControlWord, [] { sink = Divide(kSmallestNormal, kThree); }, std::nullopt,
       kUnderflowFlag | kInexactFlag},
      {"round 1/3", kSystemControlWord, [] { sink = RoundToInteger(Divide(kOne, kThree)); }, std::nullopt,
       kInexactFlag},
      {"exact", kSystemControlWord, [] { sink = Add(kOne, kThree); }, std::nullopt, 0},
      // With everything unmasked the highest-priority kind names the fault.
      {"denormal*3 all unmasked", 0x1300, [] { sink = Multiply(kDenormal, kThree); }, kDenormalFlag,
       kDenormalFlag},
      {"max*3 all unmasked", 0x1300, [] { sink = Multiply(kLargest, kThree); }, kOverflowFlag,
       kOverflowFlag | kInexactFlag},
      {"tiny/3 all unmasked", 0x1300, [] { sink = Divide(kSmallestNormal, kThree); }, kUnderflowFlag,
       kUnderflowFlag | kInexactFlag},
      // Unmasked, underflow traps on any tiny result, exact ones too; precision as for overflow.
      {"tiny/2 underflow unmasked", 0x132F, [] { sink = Divide(kSmallestNormal, kTwo); }, kUnderflowFlag,
       kUnderflowFlag},
      {"to double 2^-1080 underflow unmasked", 0x132F, [] { RoundToDouble(kDoubleTiny); }, kUnderflowFlag,
       kUnderflowFlag},
      // A denormal operand that traps stops the operation: nothing else is raised (rounding
      // the denormal would be inexact), in every operation that checks its operands.
      {"denormal/2 all unmasked", 0x1300, [] { sink = Divide(kDenormal, kTwo); }, kDenormalFlag, kDenormalFlag},
      {"round denormal all unmasked", 0x1300, [] { sink = RoundToInteger(kDenormal); }, kDenormalFlag,
       kDenormalFlag},
      {"compare denormal all unmasked", 0x1300, [] { Compare(kDenormal, kOne); }, kDenormalFlag, kDenormalFlag},
      {"widen denormal all unmasked", 0x1300, [] { sink = FromDoubleBits(1); }, kDenormalFlag, kDenormalFlag},
      {"1/3 all unmasked", 0x1300, [] { sink = Divide(kOne, kThree); }, kInexactFlag, kInexactFlag},
      // Everything masked: nothing traps, the flags still record.
      {"1/0 all masked", 0x133F, [] { sink = Divide(kOne, kZero); }, std::nullopt, kZeroDivideFlag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink = MakeExtended(true, 0x1234, 0x5678);
    const Outcome outcome = RunUnder(c.control_word, c.operation);
    EXPECT_EQ(outcome.fault_kind, c.fault_kind);
    EXPECT_EQ(outcome.flags, c.flags);
    if (c.fault_kind) {
      EXPECT_EQ(sink, MakeExtended(true, 0x1234, 0x5678)) << "a trapped operation stored a result";
    }
  }
}

TEST(ArithmeticTest, FlagsAreStickyUntilSetUp) {
  FloatingPointSetUp();
  Divide(kOne, kThree);
  Multiply(kDenormal, kOne);
  EXPECT_EQ(ThisThreadUnit().status_flags, kInexactFlag | kDenormalFlag);
  Add(kOne, kOne);  // exact: clears nothing
  EXPECT_EQ(ThisThreadUnit().status_flags, kInexactFlag | kDenormalFlag);
  ThisThreadUnit().control_word = 0x037F;
  FloatingPointSetUp();
  EXPECT_EQ(ThisThreadUnit().status_flags, 0);
  EXPECT_EQ(ThisThreadUnit().control_word, 0x1332);
}

// The fault names the code that called the operation, not the arithmetic inside it.
[[gnu::noinline]] void DivideByZeroHere() {
  static volatile Extended sink;
  const Extended result = Divide(kOne, kZero);
  sink.significand = result.significand;
}

TEST(ArithmeticTest, FaultCarriesTheCallersAddress) {
  FloatingPointSetUp();
  const auto* caller = static_cast<const char*>(test::CodeStart(&DivideByZeroHere));
  const std::optional<FloatingPointFault> fault = test::ExpectFault(DivideByZeroHere, kZeroDivideFlag);
  ASSERT_TRUE(fault.has_value());
  const auto* address = static_cast<const char*>(fault->address);
  EXPECT_GT(address, caller);
  EXPECT_LT(address, caller + 4096);
}

}  // namespace
}  // namespace sphere::fpu
