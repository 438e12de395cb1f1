// Division (FDIV).
#include "fpu/extended_ops.h"
#include "fpu/nan_propagation.h"
#include "fpu/operand_class.h"
#include "fpu/round_pack.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

Extended ExtendedDivide(Extended a, Extended b, FloatStatus& status) {
  const OperandClass class_a = ClassOf(a), class_b = ClassOf(b);
  if (class_a == OperandClass::kUnsupported || class_b == OperandClass::kUnsupported || IsNaNClass(class_a) ||
      IsNaNClass(class_b)) {
    return PropagateNaN(a, class_a, b, class_b, status);
  }
  const bool negative = SignOf(a) != SignOf(b);
  const Extended infinity = MakeExtended(negative, kMaxBiasedExponent, kIntegerBit);
  const Extended zero = MakeExtended(negative, 0, 0);
  if (class_a == OperandClass::kInfinity && class_b == OperandClass::kInfinity) return InvalidResult(status);
  if (class_a == OperandClass::kZero && class_b == OperandClass::kZero) return InvalidResult(status);
  if (class_b == OperandClass::kZero) {
    // A finite dividend over zero: the x87 reports the zero divide alone, even for a denormal.
    if (class_a != OperandClass::kInfinity) status.flags |= kZeroDivideFlag;
    return infinity;
  }
  if (class_a == OperandClass::kDenormal || class_b == OperandClass::kDenormal) status.flags |= kDenormalFlag;
  if (class_a == OperandClass::kInfinity) return infinity;
  if (class_b == OperandClass::kInfinity || class_a == OperandClass::kZero) return zero;

  const Normalized x = Normalize(a), y = Normalize(b);
  int32_t exponent = x.exponent - y.exponent + kExponentBias;
  // The dividend is placed so that the quotient has exactly 64 bits, then a second
  // division of the remainder gives 64 more for rounding; what is left is the sticky bit.
  Uint128 dividend;
  if (x.significand >= y.significand) {
    dividend = Uint128{x.significand >> 1, x.significand << 63};
  } else {
    dividend = Uint128{x.significand, 0};
    --exponent;
  }
  const QuotientRemainder first = Divide128By64(dividend, y.significand);
  const QuotientRemainder second = Divide128By64(Uint128{first.remainder, 0}, y.significand);
  const Uint128 quotient{first.quotient, second.quotient | (second.remainder != 0 ? 1 : 0)};
  return RoundPackExtended(negative, exponent, quotient, status);
}

}  // namespace sphere::fpu
