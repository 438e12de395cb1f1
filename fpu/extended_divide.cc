// Division (FDIV).
#include "fpu/divide_128_by_64.h"
#include "fpu/extended_ops.h"
#include "fpu/nan_propagation.h"
#include "fpu/operand_class.h"
#include "fpu/round_pack.h"

namespace sphere::fpu {

Extended ExtendedDivide(Extended a, Extended b, FloatStatus& status) {
  const OperandClass class_a = ClassOf(a), class_b = ClassOf(b);
  const bool negative = SignOf(a) != SignOf(b);
  // Two normal operands, the common case, need none of the special cases.
  if (class_a != OperandClass::kNormal || class_b != OperandClass::kNormal) {
    if (class_a == OperandClass::kUnsupported || class_b == OperandClass::kUnsupported || IsNaNClass(class_a) ||
        IsNaNClass(class_b)) {
      return PropagateNaN(a, class_a, b, class_b, status);
    }
    const Extended infinity = MakeInfinity(negative);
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
  }

  const Normalized x = Normalize(a), y = Normalize(b);
  int32_t exponent = x.exponent - y.exponent + kExponentBias;
  // The dividend is placed so that the quotient has exactly 64 bits. Of the bits below
  // it, rounding (also of a tiny result, shifted first) sees only whether they are zero,
  // below a half, a half or above: twice the remainder against the divisor tells, so a
  // stand-in word of that class replaces a second division.
  Uint128 dividend;
  if (x.significand >= y.significand) {
    dividend = Uint128{x.significand >> 1, x.significand << 63};
  } else {
    dividend = Uint128{x.significand, 0};
    --exponent;
  }
  const QuotientRemainder qr = Divide128By64(dividend, y.significand);
  uint64_t below = 0;
  if (qr.remainder != 0) {
    // Never exactly half: a remainder of y / 2 would make twice the dividend, x × 2^64 or
    // x × 2^65, equal to y × (2q + 1), an odd multiple of a y below 2^64.
    const uint64_t rest = y.significand - qr.remainder;
    below = qr.remainder < rest ? 1 : kHalfBelow | 1;
  }
  const Uint128 quotient{qr.quotient, below};
  return RoundPackExtended(negative, exponent, quotient, status);
}

}  // namespace sphere::fpu
