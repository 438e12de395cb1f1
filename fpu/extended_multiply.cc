// Multiplication (FMUL).
#include "fpu/extended_ops.h"
#include "fpu/nan_propagation.h"
#include "fpu/operand_class.h"
#include "fpu/round_pack.h"
#include "fpu/wide_integer.h"

namespace sphere::fpu {

// Settles special operands first, then multiplies the normalized significands exactly and leaves
// the only rounding to RoundPackExtended.
Extended ExtendedMultiply(Extended a, Extended b, FloatStatus& status) {
  const OperandClass class_a = ClassOf(a), class_b = ClassOf(b);
  const bool negative = SignOf(a) != SignOf(b);
  // Two normal operands, the common case, need none of the special cases.
  if (class_a != OperandClass::kNormal || class_b != OperandClass::kNormal) {
    if (class_a == OperandClass::kUnsupported || class_b == OperandClass::kUnsupported || IsNaNClass(class_a) ||
        IsNaNClass(class_b)) {
      return PropagateNaN(a, class_a, b, class_b, status);
    }
    // Raised after the NaN exit, so a NaN hides it, but before the infinity and zero exits, so a
    // denormal times infinity still reports it.
    if (class_a == OperandClass::kDenormal || class_b == OperandClass::kDenormal) status.flags |= kDenormalFlag;
    if (class_a == OperandClass::kInfinity || class_b == OperandClass::kInfinity) {
      if (class_a == OperandClass::kZero || class_b == OperandClass::kZero) return InvalidResult(status);
      return MakeInfinity(negative);
    }
    if (class_a == OperandClass::kZero || class_b == OperandClass::kZero) return MakeExtended(negative, 0, 0);
  }

  const Normalized x = Normalize(a), y = Normalize(b);
  Uint128 product = Multiply64To128(x.significand, y.significand);  // in [2^126, 2^128)
  // The + 1 assumes the product's top bit is bit 127. 1 × 1 gives 2^126, so the exponent starts at
  // 16384 and the shift below brings it back to 16383.
  int32_t exponent = x.exponent + y.exponent - kExponentBias + 1;
  if ((product.high & kIntegerBit) == 0) {
    product = ShiftLeft128(product, 1);
    --exponent;
  }
  return RoundPackExtended(negative, exponent, product, status);
}

}  // namespace sphere::fpu
