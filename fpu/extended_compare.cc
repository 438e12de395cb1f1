// Comparison (FCOM).
#include "fpu/extended_ops.h"
#include "fpu/operand_class.h"

namespace sphere::fpu {

Ordering ExtendedCompare(Extended a, Extended b, FloatStatus& status) {
  const OperandClass class_a = ClassOf(a), class_b = ClassOf(b);
  if (class_a == OperandClass::kUnsupported || class_b == OperandClass::kUnsupported || IsNaNClass(class_a) ||
      IsNaNClass(class_b)) {
    status.flags |= kInvalidFlag;  // FCOM rejects quiet NaNs too
    return Ordering::kUnordered;
  }
  if (class_a == OperandClass::kDenormal || class_b == OperandClass::kDenormal) status.flags |= kDenormalFlag;
  const bool zero_a = class_a == OperandClass::kZero, zero_b = class_b == OperandClass::kZero;
  if (zero_a && zero_b) return Ordering::kEqual;  // +0 equals -0
  const bool negative_a = SignOf(a), negative_b = SignOf(b);
  if (zero_a) return negative_b ? Ordering::kGreater : Ordering::kLess;
  if (zero_b) return negative_a ? Ordering::kLess : Ordering::kGreater;
  if (negative_a != negative_b) return negative_a ? Ordering::kLess : Ordering::kGreater;

  // Same sign: compare magnitudes, with infinity above every finite value and a
  // pseudo-denormal equal to the normal of the same value.
  auto magnitude_key = [](Extended x, OperandClass c) {
    if (c == OperandClass::kInfinity) return Normalized{kMaxBiasedExponent, kIntegerBit};
    return Normalize(x);
  };
  const Normalized x = magnitude_key(a, class_a), y = magnitude_key(b, class_b);
  if (x.exponent == y.exponent && x.significand == y.significand) return Ordering::kEqual;
  const bool a_larger = x.exponent > y.exponent || (x.exponent == y.exponent && x.significand > y.significand);
  return a_larger != negative_a ? Ordering::kGreater : Ordering::kLess;
}

}  // namespace sphere::fpu
